/*
 * Turns token ids back into text through a table of byte strings indexed by id. The constructor
 * fills it from vocab.json for ids below the end-of-text token and from the configuration for the
 * ids from there on; the decoding functions only read it. They join the bytes of all wanted tokens
 * before interpreting them as UTF-8, because one character may be split across tokens. Bytes that
 * still form no character become U+FFFD.
 */
#include "WhisperTokenizer.h"

#include "WhisperError.h"
#include "WhisperText.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <array>

namespace {

// Byte-level BPE stores each byte as a printable character: the printable Latin-1 bytes stand for
// themselves, the other 68 bytes take the code points from 256 on, in byte order.
std::array<int, 324> characterToByte()
{
    std::array<int, 324> table;
    // -1 marks code points that stand for no byte, such as the plain space; the constructor
    // rejects a vocabulary that uses one.
    table.fill(-1);
    int next = 256;
    for (int byte = 0; byte < 256; ++byte) {
        const bool printable = (byte >= '!' && byte <= '~') || (byte >= 0xA1 && byte <= 0xAC) || byte >= 0xAE;
        // The space, 0x20, is the 33rd byte that is not printable, so it is stored as code point
        // 256 + 32 = 288.
        table[size_t(printable ? byte : next++)] = byte;
    }
    return table;
}

} // namespace

WhisperTokenizer::WhisperTokenizer(const QString &modelFolder, const WhisperConfig &config)
    : m_endOfText(config.endOfText)
    , m_timestampBegin(config.timestampBegin)
{
    const QString path = modelFolder + QLatin1String("/vocab.json");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw WhisperError("The speech model file " + path.toStdString() + " could not be opened.");
    // Malformed JSON also ends up as an empty object, so the check below covers it.
    const QJsonObject vocabulary = QJsonDocument::fromJson(file.readAll()).object();
    if (vocabulary.isEmpty())
        throw WhisperError("The speech model file " + path.toStdString() + " holds no vocabulary.");
    static const std::array<int, 324> toByte = characterToByte();
    // Ids the vocabulary does not list keep an empty string and add nothing to decoded text.
    m_tokenBytes.resize(size_t(config.vocabularySize));
    for (auto it = vocabulary.begin(); it != vocabulary.end(); ++it) {
        const int id = it.value().toInt(-1);
        // Skips values that are not whole numbers, and ids whose text the loop at the end takes
        // from the configuration.
        if (id < 0 || id >= config.endOfText)
            continue;
        std::string bytes;
        for (const char32_t c : it.key().toStdU32String()) {
            // The size test must come first, since c indexes the table in the second.
            if (c >= toByte.size() || toByte[c] < 0)
                throw WhisperError("The speech model's vocabulary holds a character outside the byte table.");
            bytes += char(toByte[c]);
        }
        m_tokenBytes[size_t(id)] = std::move(bytes);
    }
    // The special texts are indexed from the end-of-text token, so the configuration must hold one
    // for each id from there to the vocabulary's end.
    for (int id = config.endOfText; id < config.vocabularySize; ++id)
        m_tokenBytes[size_t(id)] = config.specialTokenTexts[size_t(id - config.endOfText)];
}

// An id outside the table yields a shared empty string, so a reference can be returned in either
// case.
const std::string &WhisperTokenizer::tokenBytes(int token) const
{
    static const std::string none;
    return token >= 0 && size_t(token) < m_tokenBytes.size() ? m_tokenBytes[size_t(token)] : none;
}

// Keeps special tokens below the first timestamp; decodeWithoutSpecials() stops earlier, at the
// end-of-text token.
std::string WhisperTokenizer::decode(const std::vector<int> &tokens) const
{
    std::string bytes;
    for (const int token : tokens)
        if (token < m_timestampBegin)
            bytes += tokenBytes(token);
    return decodeUtf8Replacing(bytes);
}

std::string WhisperTokenizer::decodeWithoutSpecials(const std::vector<int> &tokens) const
{
    std::string bytes;
    for (const int token : tokens)
        if (token < m_endOfText)
            bytes += tokenBytes(token);
    return decodeUtf8Replacing(bytes);
}

std::string WhisperTokenizer::decodeUtf8Replacing(const std::string &bytes)
{
    std::string out;
    out.reserve(bytes.size());
    const size_t size = bytes.size();
    const auto at = [&bytes](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    size_t i = 0;
    while (i < size) {
        const unsigned char lead = at(i);
        if (lead < 0x80) {
            out += char(lead);
            ++i;
            continue;
        }
        int length = 0;
        // Bounds for the second byte only. The narrowed ones below exclude overlong forms (0xE0,
        // 0xF0), surrogates (0xED) and values above 0x10FFFF (0xF4).
        unsigned char low = 0x80, high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0)
                low = 0xA0;
            else if (lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        }
        // A stray continuation byte, or a lead that UTF-8 never uses such as 0xC0, is replaced on
        // its own.
        if (length == 0) {
            WhisperText::appendUtf8(out, 0xFFFD);
            ++i;
            continue;
        }
        size_t valid = 1;
        while (int(valid) < length && i + valid < size) {
            const unsigned char next = at(i + valid);
            const unsigned char nextLow = valid == 1 ? low : 0x80, nextHigh = valid == 1 ? high : 0xBF;
            if (next < nextLow || next > nextHigh)
                break;
            ++valid;
        }
        if (int(valid) == length)
            out.append(bytes, i, valid);
        else
            WhisperText::appendUtf8(out, 0xFFFD);
        // Advances past the accepted bytes only, so the byte that broke the sequence is read again
        // as a lead: 0xE2 0x82 0x41 gives one U+FFFD and then "A". At least one byte is consumed,
        // so the loop ends.
        i += valid;
    }
    return out;
}
