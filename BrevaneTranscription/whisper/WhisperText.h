#pragma once

#include <string>

// Text rules the decoder and the word timing share. Texts are UTF-8 throughout the engine.
namespace WhisperText {

// Whitespace as the model's tooling defines it (Unicode spaces plus the ASCII separators 0x1C–0x1F).
bool isWhitespace(char32_t c);
std::string strip(const std::string &text);
std::u32string toUtf32(const std::string &text);
std::string toUtf8(const std::u32string &text);
void appendUtf8(std::string &out, char32_t c);

// Bytes of the text over the bytes of its zlib stream at level 6; 0 for an empty text. Repetitive output
// (a decoding loop) compresses well, so a high ratio marks a failed window.
double compressionRatio(const std::string &text);

// x rounded to two decimals, ties to even on the exact binary value.
double roundToHundredths(double x);

} // namespace WhisperText
