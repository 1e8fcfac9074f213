/*
 * Turns a suggested name into a legal file name, asks for a place in a non-blocking save panel and
 * writes the content once the panel is accepted. saveText and saveData wrap their content in a
 * write step for presentSavePanel, which adds error reporting around chooseLocation. The panels
 * share one stored setting, the last folder used. writeText ends in writeData, so both kinds of
 * content fail with the same exception.
 */
#include "FileExport.h"

#include "FileExportError.h"

#include <BrevaneData/FileReplacement.h>
#include <BrevaneModel/TextService.h>

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QSettings>
#include <QStandardPaths>

namespace {

const QString lastFolderKey = QStringLiteral("exports/lastFolder");

// Where a save panel opens: the folder the previous export went to while it still exists, else the Documents
// folder, else home; never the folder Quillet happened to be started from.
QString startingFolder()
{
    const QString last = QSettings().value(lastFolderKey).toString();
    if (!last.isEmpty() && QFileInfo(last).isDir())
        return last;
    // The platform may name a Documents folder that does not exist, hence the check before it is
    // used.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

} // namespace

void FileExport::saveText(const QString &text, const QString &suggestedName, const QString &fileExtension,
                          ErrorHandler onError)
{
    presentSavePanel(suggestedName, fileExtension, std::move(onError),
                     [text](const QString &filePath) { writeText(filePath, text); });
}

void FileExport::saveData(const QByteArray &data, const QString &suggestedName, const QString &fileExtension,
                          ErrorHandler onError)
{
    presentSavePanel(suggestedName, fileExtension, std::move(onError),
                     [data](const QString &filePath) { writeData(filePath, data); });
}

QString FileExport::proposedFileName(const QString &suggestedName, const QString &fileExtension)
{
    return safeFileName(suggestedName, fileExtension) + u'.' + fileExtension;
}

QString FileExport::safeFileName(const QString &suggestedName, const QString &fileExtension)
{
    // What the file systems of this desktop hold in one name, in bytes of UTF-8.
    constexpr qsizetype longestName = 255;

    QString name;
    name.reserve(suggestedName.size());
    for (const QChar character : suggestedName)
        name += character == u'/' || character.category() == QChar::Other_Control ? QChar(u'-') : character;
    // Trimming comes before the full-stop test, so that dots surrounded by spaces are caught too.
    name = TextService::trimmed(name);
    // An empty name passes this test as well, since 0 equals 0.
    if (name.count(u'.') == name.size())
        name = QStringLiteral("Export");

    // The 1 is the full stop. With "csv" 251 bytes remain: 130 times "é" is 260 bytes, so the loop
    // drops characters until 125 are left, at 250 bytes.
    const qsizetype room = longestName - 1 - fileExtension.toUtf8().size();
    if (name.toUtf8().size() > room) {
        qsizetype characters = TextService::characterCount(name);
        QString cut;
        do {
            cut = TextService::characterSlice(name, 0, --characters);
        } while (characters > 0 && cut.toUtf8().size() > room);
        // The cut may end just after a space, so the name is trimmed again.
        name = TextService::trimmed(cut);
    }
    return name;
}

void FileExport::writeText(const QString &filePath, const QString &text)
{
    writeData(filePath, text.toUtf8());
}

void FileExport::writeData(const QString &filePath, const QByteArray &data)
{
    // A returned reason means failure; no value means the file was replaced.
    if (const std::optional<QString> reason = replaceFileContents(filePath, data)) {
        throw FileExportError(filePath, *reason);
    }
}

void FileExport::presentSavePanel(const QString &suggestedName, const QString &fileExtension, ErrorHandler onError,
                                  WriteStep write)
{
    chooseLocation(suggestedName, fileExtension,
                   [onError = std::move(onError), write = std::move(write)](const QString &filePath) {
                       // This runs inside a signal handler, which an exception must not leave, so
                       // failures are turned into a callback here.
                       try {
                           write(filePath);
                       } catch (const std::exception &error) {
                           if (onError) {
                               onError(error);
                           }
                       }
                   });
}

void FileExport::chooseLocation(const QString &suggestedName, const QString &fileExtension, LocationHandler onChosen,
                                QObject *owner)
{
    // A fresh panel per save: two saves started one after the other get two independent panels.
    auto *parent = qobject_cast<QWidget *>(owner);
    auto *panel = new QFileDialog(parent);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    // Only a widget can be the panel's parent; for another kind of owner its destruction is
    // watched instead.
    if (owner && !parent) {
        // Answered after its owner had gone, it would write nothing: it goes with the owner, unanswered.
        QObject::connect(owner, &QObject::destroyed, panel, [panel] {
            // Disconnected first, because close() emits finished and would otherwise run the
            // handler below.
            panel->disconnect();
            panel->close();
        });
    }
    panel->setAcceptMode(QFileDialog::AcceptSave);
    panel->setFileMode(QFileDialog::AnyFile);
    panel->setOption(QFileDialog::ReadOnly, false); // folders may be created from the panel

    const QMimeType type
        = QMimeDatabase().mimeTypeForFile(QStringLiteral("file.") + fileExtension, QMimeDatabase::MatchExtension);
    // An extension the MIME database does not know gets no filter or default suffix; the proposed
    // name still carries it.
    if (type.isValid() && !type.isDefault()) {
        panel->setMimeTypeFilters({ type.name() });
        panel->setDefaultSuffix(fileExtension);
    }
    panel->setDirectory(startingFolder());
    panel->selectFile(proposedFileName(suggestedName, fileExtension));

    QObject::connect(panel, &QFileDialog::finished, panel, [panel, onChosen = std::move(onChosen)](int result) {
        const QStringList chosen = panel->selectedFiles();
        if (result != QDialog::Accepted || chosen.isEmpty() || chosen.first().isEmpty()) {
            return;
        }
        // Stored before the write, so the folder is remembered even when the write fails.
        QSettings().setValue(lastFolderKey, QFileInfo(chosen.first()).absolutePath());
        onChosen(chosen.first());
    });
    panel->show();
}
