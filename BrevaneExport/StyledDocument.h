#pragma once

#include "StyledRun.h"

#include <QList>
#include <QString>

// Styled text as the word-processing exports build it: an ordered list of runs, several of which may share a
// paragraph. AppKitDocxEncoder turns it into a DOCX file.
class StyledDocument
{
public:
    void append(const QString &text, const TextAttributes &attributes = {});

    const QList<StyledRun> &runs() const;
    // The text of all runs, for previews and checks.
    QString plainText() const;

    bool operator==(const StyledDocument &) const = default;

private:
    QList<StyledRun> m_runs;
};
