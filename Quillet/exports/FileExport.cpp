/*
 * Saves text or bytes to a place the user picks in a save panel that doesn't block. saveText() and
 * saveData() wrap their write in a closure and pass it to presentSavePanel(), which adds the error
 * handling, and on to chooseLocation(), which shows the panel. Both return before anything is
 * written, so the closures hold their own copy of the content. A failed write throws
 * FileExportError, which is caught in the panel's callback and given to the caller's handler;
 * cancelling calls nothing.
 */
#include "FileExport.h"

#include "FileExportError.h"

#include <BrevaneData/FileReplacement.h>

#include <QFileDialog>
#include <QMimeDatabase>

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

// The extension comes without its dot: "notes" and "csv" give "notes.csv". A name that already
// ends in the extension gets it a second time.
QString FileExport::proposedFileName(const QString &suggestedName, const QString &fileExtension)
{
    return suggestedName + u'.' + fileExtension;
}

void FileExport::writeText(const QString &filePath, const QString &text)
{
    writeData(filePath, text.toUtf8());
}

void FileExport::writeData(const QString &filePath, const QByteArray &data)
{
    // A returned value is the reason for a failure; an empty optional means the file was written.
    if (const std::optional<QString> reason = replaceFileContents(filePath, data)) {
        throw FileExportError(filePath, *reason);
    }
}

void FileExport::presentSavePanel(const QString &suggestedName, const QString &fileExtension, ErrorHandler onError,
                                  WriteStep write)
{
    chooseLocation(suggestedName, fileExtension,
                   [onError = std::move(onError), write = std::move(write)](const QString &filePath) {
                       // The callback runs from a Qt signal, and exceptions must not travel
                       // through Qt's event handling, so they stop here. An empty handler is
                       // allowed and ends the error silently.
                       try {
                           write(filePath);
                       } catch (const std::exception &error) {
                           if (onError) {
                               onError(error);
                           }
                       }
                   });
}

void FileExport::chooseLocation(const QString &suggestedName, const QString &fileExtension, LocationHandler onChosen)
{
    // A fresh top-level panel per save: two saves started one after the other get two independent panels.
    auto *panel = new QFileDialog(nullptr);
    // The panel has no parent that would delete it, so it deletes itself when closed.
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setAcceptMode(QFileDialog::AcceptSave);
    panel->setFileMode(QFileDialog::AnyFile);
    panel->setOption(QFileDialog::ReadOnly, false); // folders may be created from the panel

    const QMimeType type
        = QMimeDatabase().mimeTypeForFile(QStringLiteral("file.") + fileExtension, QMimeDatabase::MatchExtension);
    // An extension the MIME database doesn't know gives the default type; the panel then gets no
    // filter and adds no suffix.
    if (type.isValid() && !type.isDefault()) {
        panel->setMimeTypeFilters({ type.name() });
        panel->setDefaultSuffix(fileExtension);
    }
    panel->selectFile(proposedFileName(suggestedName, fileExtension));

    // finished comes for cancelling too, so the result is checked before the path is used.
    QObject::connect(panel, &QFileDialog::finished, panel, [panel, onChosen = std::move(onChosen)](int result) {
        const QStringList chosen = panel->selectedFiles();
        if (result != QDialog::Accepted || chosen.isEmpty() || chosen.first().isEmpty()) {
            return;
        }
        onChosen(chosen.first());
    });
    panel->show();
}
