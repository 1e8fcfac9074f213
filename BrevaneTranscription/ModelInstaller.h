#pragma once

#include "CancellationToken.h"
#include "ModelFile.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>

// Installs a speech model's files from a source address into a model folder. The folder's presence means
// "installed", so it must never exist half-filled: the files go into a hidden sibling folder first, are checked,
// and the sibling is renamed into place only when everything arrived. One install runs at a time in the process;
// a second one waiting for it finds the folder in place and fetches nothing.
class ModelInstaller
{
public:
    using FractionCallback = std::function<void(double fraction)>;
    // Extra test of the fetched files before they are installed; throws TranscriptionError to refuse them.
    using FolderCheck = std::function<void(const QString &stagingFolder)>;

    struct Request
    {
        // A folder address (file:, http: or https:); each file is fetched from source + its relative path.
        QUrl source;
        QList<ModelFile> files;
        // Absolute path of the model folder to create.
        QString destinationFolder;
        FolderCheck check;
        // An HTTP transfer that stays silent this long counts as timed out.
        std::chrono::milliseconds transferTimeout { 30000 };
    };

    ModelInstaller() = delete;

    // Returns the destination folder once it holds the model. Reports the fraction of bytes fetched (by file
    // count where sizes are unknown), from the calling thread. Throws ModelDownloadError when a file cannot be
    // fetched, TranscriptionCancelled when cancelled, TranscriptionError when the files fail their check or
    // cannot be stored. Whatever the failure, nothing is left at the destination and no staging folder remains.
    static QString install(const Request &request, const FractionCallback &onFraction,
                           const CancellationToken &cancellation);
};
