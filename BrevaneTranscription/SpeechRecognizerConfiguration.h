#pragma once

#include <QString>

// What a recognizer is created from. Built afresh for every recognizer the engine loads; the model folder is
// filled in once the model is found on disk or installed.
struct SpeechRecognizerConfiguration
{
    enum class LogLevel { Debug = 1, Information, Error, None };

    QString model; // the model variant
    QString modelFolder; // empty until set; the recognizer loads its model from here
    bool verbose = true;
    LogLevel logLevel = LogLevel::Information;
    bool downloadAllowed = true;
    bool backgroundDownload = false;

    bool operator==(const SpeechRecognizerConfiguration &) const = default;
};
