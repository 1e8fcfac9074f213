#pragma once

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace QuilletTest {

// The save panel an export has opened (a top-level window of its own, not modal), once it shows.
inline QFileDialog *awaitSavePanel()
{
    QFileDialog *panel = nullptr;
    const bool shown = QTest::qWaitFor([&] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *candidate = qobject_cast<QFileDialog *>(widget); candidate && candidate->isVisible())
                panel = candidate;
        }
        return panel != nullptr;
    });
    return shown ? panel : nullptr;
}

// Confirms the panel in a folder that is removed first, so the write fails for real. False when the panel did not
// take the folder.
inline bool confirmWhereNothingCanBeWritten(QFileDialog &panel)
{
    QTemporaryDir folder;
    panel.setDirectory(folder.path());
    if (QFileInfo(panel.selectedFiles().value(0)).absolutePath() != folder.path() || !folder.remove())
        return false;
    static_cast<QDialog &>(panel).done(QDialog::Accepted);
    return true;
}

} // namespace QuilletTest
