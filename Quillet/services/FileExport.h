#pragma once

#include <QByteArray>
#include <QString>

#include <exception>
#include <functional>

class QObject;

// The one way the application writes an export to a file the researcher picks: the caller makes the whole
// content first, then hands it over with a suggested name; a save panel asks where, and the write happens
// when the panel is confirmed. Write failures go to the caller's callback, which shows its screen's alert.
//
// Both text and bytes are written atomically (a temporary file beside the target replaces it on success), so
// a failed save never leaves a truncated file over the researcher's earlier one.
class FileExport
{
public:
    using ErrorHandler = std::function<void(const std::exception &error)>;
    using WriteStep = std::function<void(const QString &filePath)>;
    using LocationHandler = std::function<void(const QString &filePath)>;

    FileExport() = delete;

    // Return at once, before the researcher has chosen; cancelling the panel writes nothing and calls nothing.
    // The content is captured now: later changes of the caller's state do not reach the file.
    static void saveText(const QString &text, const QString &suggestedName, const QString &fileExtension,
                         ErrorHandler onError);
    static void saveData(const QByteArray &data, const QString &suggestedName, const QString &fileExtension,
                         ErrorHandler onError);

    // Only the panel: `onChosen` gets the confirmed location, for content that is built and written afterwards
    // (on the job runner, with progress). Cancelling calls nothing. Every panel opens in the folder the previous
    // confirmed one chose, while it exists, else in the Documents folder (else home). The panel belongs to `owner`
    // when one is given: it closes, unanswered, as the owner goes, and a widget owner is also its parent, so that it
    // takes no input while its owner takes none. The panel deletes itself once closed.
    static void chooseLocation(const QString &suggestedName, const QString &fileExtension, LocationHandler onChosen,
                               QObject *owner = nullptr);

    // The name the panel proposes: the suggested name made safe, a full stop and the extension, always appended.
    static QString proposedFileName(const QString &suggestedName, const QString &fileExtension);
    // A name taken from the project (a recording's, a code's, the project's title) made into one file name: "/"
    // and control characters become "-", surrounding spaces go, a name that is empty or only full stops becomes
    // "Export", and a name too long for the file system is cut at a character boundary, so that it fits with a
    // full stop and the extension in 255 bytes.
    static QString safeFileName(const QString &suggestedName, const QString &fileExtension);

    // The write steps the panel runs, usable without a panel. Text is UTF-8 without a byte-order mark.
    // Throw FileExportError; the file at filePath is then left as it was.
    static void writeText(const QString &filePath, const QString &text);
    static void writeData(const QString &filePath, const QByteArray &data);

private:
    static void presentSavePanel(const QString &suggestedName, const QString &fileExtension, ErrorHandler onError,
                                 WriteStep write);
};
