/*
 * Converts between UTF-8 and code points, trims whitespace, and computes the compression and
 * rounding figures. Trimming works on code points because a whitespace character can take up to
 * three bytes. The UTF-8 reader does not validate, so a round trip is exact for well-formed text,
 * which WhisperTokenizer's decoding produces.
 */
#include "WhisperText.h"

#include <QByteArray>

#include <cstdio>
#include <cstdlib>

namespace WhisperText {

// The zero-width space 0x200B lies just past the 0x2000 range, so strip() keeps it.
bool isWhitespace(char32_t c)
{
    return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20) || c == 0x85 || c == 0xA0 || c == 0x1680
        || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::u32string toUtf32(const std::string &text)
{
    std::u32string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // A sequence cut off by the end of the text is shortened to the bytes present, keeping the
        // reads below in bounds.
        if (i + size_t(length) > text.size())
            length = int(text.size() - i);
        char32_t c = length == 1 ? lead : length == 2 ? (lead & 0x1F) : length == 3 ? (lead & 0x0F) : (lead & 0x07);
        // Each continuation byte adds six bits: 0xE3 0x80 0x80 starts at 3, becomes 0xC0, then
        // 0x3000.
        for (int k = 1; k < length; ++k)
            c = (c << 6) | (static_cast<unsigned char>(text[i + size_t(k)]) & 0x3F);
        out += c;
        i += size_t(length);
    }
    return out;
}

void appendUtf8(std::string &out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        // 0xE9 becomes 0xC3 0xA9: 0xE9 >> 6 is 3, and its low six bits are 0x29.
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

std::string toUtf8(const std::u32string &text)
{
    std::string out;
    for (const char32_t c : text)
        appendUtf8(out, c);
    return out;
}

std::string strip(const std::string &text)
{
    const std::u32string wide = toUtf32(text);
    size_t begin = 0, end = wide.size();
    while (begin < end && isWhitespace(wide[begin]))
        ++begin;
    while (end > begin && isWhitespace(wide[end - 1]))
        --end;
    // Text of nothing but whitespace leaves begin equal to end, giving an empty string.
    return toUtf8(wide.substr(begin, end - begin));
}

double compressionRatio(const std::string &text)
{
    if (text.empty())
        return 0.0;
    // Wraps the text's memory without copying, so the array must not outlive the text.
    const QByteArray bytes = QByteArray::fromRawData(text.data(), qsizetype(text.size()));
    // qCompress puts a four-byte length before the zlib stream.
    const qsizetype compressed = qCompress(bytes, 6).size() - 4;
    return double(text.size()) / double(compressed);
}

// Formatting rounds the stored value itself: 2.675 is stored slightly below that and gives 2.67,
// whereas multiplying by 100 first would round up to 267.5 and give 2.68.
double roundToHundredths(double x)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f", x);
    return std::strtod(buffer, nullptr);
}

} // namespace WhisperText
