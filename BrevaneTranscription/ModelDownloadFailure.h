#pragma once

#include <exception>

// Tells a download that failed because the network could not be reached from other failures, so the
// first-transcription flow can ask the researcher to connect once instead of reporting a broken download.
class ModelDownloadFailure
{
public:
    ModelDownloadFailure() = delete;

    static bool isNetworkUnreachable(const std::exception &error);
    static bool isNetworkUnreachable(const std::exception_ptr &error);
};
