#pragma once

#include <QString>

// What an import needs to know of a media file before it becomes a recording: how long it runs, and that it
// has audio that can be decoded at all.
class MediaAsset
{
public:
    MediaAsset() = delete;

    // The length of the file's audio in seconds: the container's duration, else the audio track's, else the
    // length of the decoded audio. Throws AudioConversionError when the file cannot be read as media, has no
    // audio track, or its audio does not decode.
    static double loadDurationSeconds(const QString &path);
};
