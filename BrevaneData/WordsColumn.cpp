/*
 * Converts a segment's word list to and from its JSON column. Encoding is left to
 * Word::encodeList. Decoding first tries FastWordsReader, a single forward scan over the bytes,
 * and falls back to Word::decodeList when that returns false. Each reading step either moves the
 * shared position past what it matched or ends the fast attempt, so a refusal means "not handled
 * here" and is no error in itself.
 */
#include "WordsColumn.h"

#include <BrevaneModel/JsonWriter.h>

#include <charconv>
#include <string>

namespace {

// Reads the form the store itself writes, [{"end":…,"start":…,"text":"…"},…], in one pass without building a
// JSON document: opening a long interview decodes tens of thousands of words. Anything it does not expect
// (other keys, other layouts, damage) makes it give up, and the general reader then decides, so both paths
// accept and refuse exactly the same texts.
class FastWordsReader
{
public:
    // Keeps pointers into the array without copying it, so the bytes must outlive the reader and
    // stay unchanged.
    explicit FastWordsReader(const QByteArray &utf8)
        : m_position(utf8.constData())
        , m_end(utf8.constData() + utf8.size())
    { }

    // On false, the list may already hold the words read before the trouble; the caller has to
    // discard it.
    bool read(QList<Word> &words)
    {
        skipSpace();
        if (!consume('['))
            return false;
        skipSpace();
        if (consume(']'))
            return atEnd();
        while (true) {
            Word word;
            if (!readWord(word))
                return false;
            words.append(std::move(word));
            skipSpace();
            if (consume(']'))
                return atEnd();
            if (!consume(','))
                return false;
            // After a comma the loop demands another word, so a trailing comma as in [{…},] fails
            // at readWord().
            skipSpace();
        }
    }

private:
    bool readWord(Word &word)
    {
        if (!consume('{'))
            return false;
        // The keys may come in any order, but each must appear exactly once: the flags refuse a
        // second "start" at once and a missing one at the closing brace.
        bool hasText = false, hasStart = false, hasEnd = false;
        skipSpace();
        while (true) {
            std::string key;
            if (!readString(key))
                return false;
            skipSpace();
            if (!consume(':'))
                return false;
            skipSpace();
            if (key == "text") {
                std::string text;
                if (hasText || !readString(text))
                    return false;
                word.text = QString::fromUtf8(text.data(), qsizetype(text.size()));
                hasText = true;
            } else if (key == "start") {
                if (hasStart || !readNumber(word.start))
                    return false;
                hasStart = true;
            } else if (key == "end") {
                if (hasEnd || !readNumber(word.end))
                    return false;
                hasEnd = true;
            } else {
                return false;
            }
            skipSpace();
            if (consume('}'))
                return hasText && hasStart && hasEnd;
            if (!consume(','))
                return false;
            skipSpace();
        }
    }

    bool readString(std::string &out)
    {
        if (!consume('"'))
            return false;
        // Running out of input before the closing quote ends the loop and counts as a refusal.
        while (m_position < m_end) {
            const char character = *m_position++;
            if (character == '"')
                return true;
            // JSON does not allow raw control characters inside a string. The cast matters where
            // char is signed: bytes of multi-byte UTF-8 characters would be negative and be
            // refused too.
            if (static_cast<unsigned char>(character) < 0x20)
                return false;
            // Bytes are copied as they stand. Those of a multi-byte UTF-8 character are all 0x80
            // or above, so none can be mistaken for a quote or a backslash.
            if (character != '\\') {
                out.push_back(character);
                continue;
            }
            if (m_position == m_end)
                return false;
            switch (*m_position++) {
            case '"':
                out.push_back('"');
                break;
            case '\\':
                out.push_back('\\');
                break;
            case '/':
                out.push_back('/');
                break;
            case 'b':
                out.push_back('\b');
                break;
            case 'f':
                out.push_back('\f');
                break;
            case 'n':
                out.push_back('\n');
                break;
            case 'r':
                out.push_back('\r');
                break;
            case 't':
                out.push_back('\t');
                break;
            default:
                return false; // \u escapes are left to the general reader
            }
        }
        return false;
    }

    bool readNumber(double &value)
    {
        const char *start = m_position;
        // std::from_chars would also take "inf", "nan" and ".5", which JSON does not have, so a
        // digit is required first, after an optional minus.
        const char *digits = start < m_end && *start == '-' ? start + 1 : start;
        if (digits == m_end || *digits < '0' || *digits > '9')
            return false;
        // JSON forbids leading zeros: "01" is refused here, while "0" and "0.5" pass.
        if (*digits == '0' && digits + 1 < m_end && digits[1] >= '0' && digits[1] <= '9')
            return false;
        // Parsing does not depend on the locale and stops at the first character that is no part
        // of the number: for "1.25," the position ends on the comma. A value too large for a
        // double, such as 1e999, sets an error and goes to the general reader.
        const std::from_chars_result result = std::from_chars(start, m_end, value);
        if (result.ec != std::errc())
            return false;
        m_position = result.ptr;
        return true;
    }

    void skipSpace()
    {
        while (m_position < m_end
               && (*m_position == ' ' || *m_position == '\n' || *m_position == '\r' || *m_position == '\t'))
            ++m_position;
    }

    bool consume(char expected)
    {
        if (m_position < m_end && *m_position == expected) {
            ++m_position;
            return true;
        }
        return false;
    }

    bool atEnd()
    {
        skipSpace();
        // Anything but white space after the closing bracket makes the whole text a refusal.
        return m_position == m_end;
    }

    const char *m_position;
    const char *m_end;
};

} // namespace

QByteArray WordsColumn::encode(const QList<Word> &words)
{
    return Word::encodeList(words);
}

QList<Word> WordsColumn::decode(const QByteArray &utf8)
{
    QList<Word> words;
    if (FastWordsReader(utf8).read(words))
        return words;
    // Starts again from the original bytes with a list of its own, so words gathered by a fast
    // attempt that gave up are dropped.
    return Word::decodeList(utf8);
}
