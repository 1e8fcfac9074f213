#pragma once

#include "WhisperConfig.h"

#include <QString>

#include <string>
#include <vector>

// Turns token ids back into text. Ordinary tokens are byte strings (stored in vocab.json in the byte-to-
// character form of byte-level BPE); special tokens are their literal "<|…|>" text.
class WhisperTokenizer
{
public:
    WhisperTokenizer(const QString &modelFolder, const WhisperConfig &config);

    const std::string &tokenBytes(int token) const;
    // The bytes of every token below the first timestamp, decoded as UTF-8 with invalid input replaced the
    // way the model's own tooling does it, so texts agree byte for byte with what the model was trained on.
    std::string decode(const std::vector<int> &tokens) const;
    // As decode(), but special tokens (language, task, …) leave no text.
    std::string decodeWithoutSpecials(const std::vector<int> &tokens) const;

    // One U+FFFD per maximal invalid subpart.
    static std::string decodeUtf8Replacing(const std::string &bytes);

private:
    std::vector<std::string> m_tokenBytes;
    int m_endOfText;
    int m_timestampBegin;
};
