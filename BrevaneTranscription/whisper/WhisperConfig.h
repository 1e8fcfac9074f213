#pragma once

#include <QString>

#include <string>
#include <utility>
#include <vector>

// The shape of one Whisper checkpoint and its special tokens, read from the files the model host serves:
// config.json, generation_config.json and added_tokens.json.
struct WhisperConfig
{
    int melCount = 0;
    int modelWidth = 0;
    int encoderLayers = 0;
    int encoderHeads = 0;
    int encoderFeedForward = 0;
    int decoderLayers = 0;
    int decoderHeads = 0;
    int decoderFeedForward = 0;
    int vocabularySize = 0;
    int audioPositions = 0;
    int textPositions = 0;
    int medianFilterWidth = 7;

    // (decoder layer, head) pairs whose cross-attention times the words.
    std::vector<std::pair<int, int>> alignmentHeads;
    std::vector<int> suppressTokens;

    int endOfText = -1;
    int startOfTranscript = -1;
    int translate = -1;
    int transcribe = -1;
    int startOfLanguageModel = -1;
    int startOfPrevious = -1;
    int noSpeech = -1;
    int noTimestamps = -1;
    int timestampBegin = -1;
    // Language codes ("en", "zh", …) in token order; the first language's token follows startOfTranscript.
    std::vector<std::string> languages;
    // Literal text of every special token, indexed from endOfText.
    std::vector<std::string> specialTokenTexts;

    static WhisperConfig fromFolder(const QString &modelFolder);

    int languageToken(const std::string &code) const;
    bool isLanguageToken(int token) const;
    std::string languageCode(int token) const;
};
