#pragma once

#include <string>
#include <vector>

// What the engine returns for one transcription: timed segments with their words, plus, per 30-s window,
// what was decoded there (useful to see where a result came from).
struct WhisperTranscription
{
    struct Word
    {
        std::string word; // with its leading space
        std::vector<int> tokens;
        double start = 0;
        double end = 0;
        double probability = 0;
    };

    struct Segment
    {
        int id = 0;
        int seek = 0;
        double start = 0;
        double end = 0;
        std::string text;
        std::vector<int> tokens;
        double temperature = 0;
        double averageLogProbability = 0;
        double compressionRatio = 0;
        double noSpeechProbability = 0;
        std::vector<Word> words;
    };

    struct Window
    {
        int seek = 0;
        int frames = 0;
        std::vector<int> tokens;
        std::string text;
        double averageLogProbability = 0;
        double noSpeechProbability = 0;
        double compressionRatio = 0;
        double temperature = 0;
        bool skippedAsSilence = false;
    };

    std::string text;
    std::string language;
    std::vector<Segment> segments;
    std::vector<Window> windows;
    // True when the go-on callback asked to stop before the end of the audio.
    bool stopped = false;
};
