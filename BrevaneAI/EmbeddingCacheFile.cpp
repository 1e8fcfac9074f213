/*
 * Streams a JSON cache of embedding vectors between a device and memory. Reading goes through a
 * pull parser with one byte of lookahead, which decode() drives through readEntries() and
 * readEntry(); a syntax error or a missing member at any level makes the whole result empty.
 * Writing goes the other way: encode() appends to the buffer of a ChunkedWriter, which is flushed
 * between entries once it is full, and write() puts a QSaveFile under it. The reader's buffer and
 * position are shared by its methods, so each call starts where the last one stopped.
 */
#include "EmbeddingCacheFile.h"

#include "OllamaWire.h"

#include <QFile>
#include <QIODevice>
#include <QSaveFile>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

namespace {

// Caches reach tens of thousands of vectors: the document is read and written in chunks, never held whole,
// so memory stays near the size of the vectors themselves.
constexpr qint64 chunkBytes = 1 << 20;

// Pull parser: callers ask for the token they expect and get false when it is not there. A read
// method that fails can leave the position in the middle of the bad token, so callers give up
// instead of trying another reading. A failed consume() is different, since it has moved past
// white space only.
class ChunkedJsonReader
{
public:
    explicit ChunkedJsonReader(QIODevice &device)
        : m_device(device)
    { }

    // The next byte without taking it; -1 at the end of the document or on a read error.
    int peek()
    {
        // Also true before the first read, when buffer and position are both zero, so the first
        // peek() loads the first chunk.
        if (m_position == m_buffer.size() && !refill())
            return -1;
        // Going through unsigned char keeps bytes from 0x80 up positive, so none of them can be
        // mistaken for the -1 that marks the end.
        return static_cast<unsigned char>(m_buffer[m_position]);
    }

    int take()
    {
        const int byte = peek();
        if (byte >= 0)
            ++m_position;
        return byte;
    }

    void skipWhiteSpace()
    {
        for (;;) {
            const int byte = peek();
            if (byte != ' ' && byte != '\n' && byte != '\r' && byte != '\t')
                return;
            // peek() has just returned a real byte, so the position lies inside the buffer and can
            // move without another check.
            ++m_position;
        }
    }

    // On a mismatch the character stays in place. Callers rely on this to test for an optional ','
    // and then ask for the closing '}'.
    bool consume(char expected)
    {
        skipWhiteSpace();
        if (peek() != static_cast<unsigned char>(expected))
            return false;
        ++m_position;
        return true;
    }

    // peek() has to run before m_failed is tested, because the refill it triggers may set the
    // flag. Without the flag a read error, which also gives -1, would pass for a proper end.
    bool atEnd()
    {
        skipWhiteSpace();
        return peek() < 0 && !m_failed;
    }

    bool readString(QString &text)
    {
        skipWhiteSpace();
        if (take() != '"')
            return false;
        // Bytes are collected raw and decoded once at the end, so a multi-byte character split
        // between two chunks is whole again before it is decoded.
        QByteArray utf8;
        for (;;) {
            const int byte = take();
            if (byte < 0x20) // the end, a read error or a raw control character
                return false;
            if (byte == '"')
                break;
            if (byte != '\\') {
                utf8.append(static_cast<char>(byte));
                continue;
            }
            switch (take()) {
            case '"':
                utf8.append('"');
                break;
            case '\\':
                utf8.append('\\');
                break;
            case '/':
                utf8.append('/');
                break;
            case 'b':
                utf8.append('\b');
                break;
            case 'f':
                utf8.append('\f');
                break;
            case 'n':
                utf8.append('\n');
                break;
            case 'r':
                utf8.append('\r');
                break;
            case 't':
                utf8.append('\t');
                break;
            case 'u': {
                char32_t unit = 0;
                if (!readHexUnit(unit))
                    return false;
                // Characters above U+FFFF come as two escapes, a high and a low surrogate. For
                // D83D and DE00 the sum is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                if (unit >= 0xD800 && unit <= 0xDBFF && peek() == '\\') {
                    take();
                    char32_t low = 0;
                    if (take() != 'u' || !readHexUnit(low))
                        return false;
                    if (low >= 0xDC00 && low <= 0xDFFF) {
                        unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                    } else {
                        // The second escape is no low surrogate, so the two do not combine: the
                        // first is written by itself and the second takes its place as the unit to
                        // append.
                        utf8.append(QString(QChar(static_cast<char16_t>(unit))).toUtf8());
                        unit = low;
                    }
                }
                utf8.append(QString::fromUcs4(&unit, 1).toUtf8());
                break;
            }
            default:
                return false;
            }
        }
        text = QString::fromUtf8(utf8);
        return true;
    }

    // Tries the scan in place first. If that fails the position is still at the first byte, and
    // the number is gathered again in m_number, which survives the refills that replace the
    // buffer.
    bool readNumber(double &value)
    {
        skipWhiteSpace();
        if (readNumberInBuffer(value))
            return true;
        m_number.clear();
        // The JSON number grammar, checked as it is read: from_chars alone would also take "01" or "1.".
        if (peek() == '-')
            m_number.push_back(static_cast<char>(take()));
        if (peek() == '0') {
            m_number.push_back(static_cast<char>(take()));
        } else if (!takeDigits()) {
            return false;
        }
        if (peek() == '.') {
            m_number.push_back(static_cast<char>(take()));
            if (!takeDigits())
                return false;
        }
        if (peek() == 'e' || peek() == 'E') {
            m_number.push_back(static_cast<char>(take()));
            if (peek() == '+' || peek() == '-')
                m_number.push_back(static_cast<char>(take()));
            if (!takeDigits())
                return false;
        }
        const char *first = m_number.data();
        const char *last = first + m_number.size();
        const auto [end, error] = std::from_chars(first, last, value);
        // from_chars reports a number outside the range of double, such as 1e999, as an error, so
        // the read fails instead of yielding infinity.
        return error == std::errc() && end == last;
    }

    // Clearing keeps the capacity, so a list reused for many vectors soon stops allocating. After
    // a comma a number must follow: "[1,]" fails in readNumber().
    bool readNumberArray(std::vector<double> &values)
    {
        values.clear();
        if (!consume('['))
            return false;
        skipWhiteSpace();
        if (peek() == ']') {
            take();
            return true;
        }
        for (;;) {
            double value = 0;
            if (!readNumber(value))
                return false;
            values.push_back(value);
            skipWhiteSpace();
            const int separator = take();
            if (separator == ']')
                return true;
            if (separator != ',')
                return false;
        }
    }

    // Reads past one value of any kind, checking its syntax.
    bool skipValue(int depth = 0)
    {
        // Each nested array or object adds one level of recursion; the limit makes a very deep
        // document fail before it can exhaust the stack.
        if (depth > 512)
            return false;
        skipWhiteSpace();
        const int byte = peek();
        if (byte == '"') {
            QString ignored;
            return readString(ignored);
        }
        if (byte == '{' || byte == '[') {
            const bool isObject = byte == '{';
            take();
            skipWhiteSpace();
            if (peek() == (isObject ? '}' : ']')) {
                take();
                return true;
            }
            for (;;) {
                if (isObject) {
                    QString ignored;
                    if (!readString(ignored) || !consume(':'))
                        return false;
                }
                if (!skipValue(depth + 1))
                    return false;
                skipWhiteSpace();
                const int separator = take();
                if (separator == (isObject ? '}' : ']'))
                    return true;
                if (separator != ',')
                    return false;
            }
        }
        if (byte == 't')
            return readWord("true");
        if (byte == 'f')
            return readWord("false");
        if (byte == 'n')
            return readWord("null");
        // Whatever starts with none of the characters above has to be a number; other text and the
        // end of the document fail in readNumber().
        double ignored = 0;
        return readNumber(ignored);
    }

private:
    // The common case, a number wholly inside the buffer, scanned in place; false leaves the position
    // untouched for the byte-by-byte path, which also handles numbers that cross a chunk boundary.
    bool readNumberInBuffer(double &value)
    {
        const char *const first = m_buffer.constData() + m_position;
        const char *const limit = m_buffer.constData() + m_buffer.size();
        const char *cursor = first;
        auto digits = [&] {
            const char *start = cursor;
            while (cursor < limit && *cursor >= '0' && *cursor <= '9')
                ++cursor;
            return cursor > start;
        };
        if (cursor < limit && *cursor == '-')
            ++cursor;
        // A leading 0 stands alone. For "01" the number ends after the 0, and the caller then
        // finds a 1 where it needs a separator and fails.
        if (cursor < limit && *cursor == '0')
            ++cursor;
        else if (!digits())
            return false;
        if (cursor < limit && *cursor == '.') {
            ++cursor;
            if (!digits())
                return false;
        }
        if (cursor < limit && (*cursor == 'e' || *cursor == 'E')) {
            ++cursor;
            if (cursor < limit && (*cursor == '+' || *cursor == '-'))
                ++cursor;
            if (!digits())
                return false;
        }
        // At the end of the buffer the scan cannot tell whether the number goes on. With "12"
        // closing one chunk and "34" opening the next, accepting here would give 12 instead of
        // 1234.
        if (cursor == limit)
            return false;
        const auto [end, error] = std::from_chars(first, cursor, value);
        // An out-of-range number also ends here; the slow path reads it again and gives the final
        // refusal.
        if (error != std::errc() || end != cursor)
            return false;
        m_position += cursor - first;
        return true;
    }

    // Overwrites the whole buffer, so it may run only when every byte in it has been taken. peek()
    // ensures this by calling it only with the position at the end.
    bool refill()
    {
        if (m_failed || m_device.atEnd())
            return false;
        m_buffer.resize(chunkBytes);
        const qint64 count = m_device.read(m_buffer.data(), chunkBytes);
        if (count <= 0) {
            // A negative count is a read error and is remembered, which stops further reads; zero
            // only means that no data came.
            m_failed = count < 0;
            // With buffer and position both at zero, later peeks try to refill again and never
            // index into stale bytes.
            m_buffer.clear();
            m_position = 0;
            return false;
        }
        m_buffer.resize(count);
        m_position = 0;
        return true;
    }

    // Moves a run of digits, which may span chunks, into m_number. False when there is none, which
    // is how "1." and "1e" are refused.
    bool takeDigits()
    {
        bool any = false;
        while (peek() >= '0' && peek() <= '9') {
            m_number.push_back(static_cast<char>(take()));
            any = true;
        }
        return any;
    }

    // Shifts in four bits per digit, highest first: "00e9" goes 0, 0, 0xE, 0xE9. The -1 that
    // take() gives at the end fits none of the ranges and fails.
    bool readHexUnit(char32_t &unit)
    {
        unit = 0;
        for (int i = 0; i < 4; ++i) {
            const int byte = take();
            unit <<= 4;
            if (byte >= '0' && byte <= '9')
                unit |= static_cast<char32_t>(byte - '0');
            else if (byte >= 'a' && byte <= 'f')
                unit |= static_cast<char32_t>(byte - 'a' + 10);
            else if (byte >= 'A' && byte <= 'F')
                unit |= static_cast<char32_t>(byte - 'A' + 10);
            else
                return false;
        }
        return true;
    }

    // Checks only the letters of the word. In "nullx" the x is left over, and the caller refuses
    // it because it is neither a separator nor a closing bracket.
    bool readWord(const char *word)
    {
        for (const char *character = word; *character; ++character) {
            if (take() != static_cast<unsigned char>(*character))
                return false;
        }
        return true;
    }

    // Held by reference, so the device must outlive the reader.
    QIODevice &m_device;
    QByteArray m_buffer;
    qsizetype m_position = 0;
    bool m_failed = false;
    // A member only to reuse its storage; readNumber() clears it before each use.
    std::string m_number;
};

// Accepts the members in any order and skips unknown ones after checking their syntax. When a
// member is repeated, the last value stays. The caller lends `scratch`, so one growing buffer
// serves all vectors.
bool readEntry(ChunkedJsonReader &reader, std::vector<double> &scratch, EmbeddingCacheFile::Entry &entry)
{
    if (!reader.consume('{'))
        return false;
    bool hasHash = false;
    bool hasVector = false;
    reader.skipWhiteSpace();
    if (reader.peek() != '}') {
        for (;;) {
            QString key;
            if (!reader.readString(key) || !reader.consume(':'))
                return false;
            if (key == QLatin1String("textHash")) {
                if (!reader.readString(entry.textHash))
                    return false;
                hasHash = true;
            } else if (key == QLatin1String("vector")) {
                if (!reader.readNumberArray(scratch))
                    return false;
                // Built at its exact size: a grown list would keep up to twice the capacity it needs.
                entry.vector = QList<double>(scratch.begin(), scratch.end());
                hasVector = true;
            } else if (!reader.skipValue()) {
                return false;
            }
            if (reader.consume(','))
                continue;
            break;
        }
    }
    // An empty object skips the loop and is refused here, since neither flag was set.
    return reader.consume('}') && hasHash && hasVector;
}

bool readEntries(ChunkedJsonReader &reader, QHash<QString, EmbeddingCacheFile::Entry> &entries)
{
    entries.clear();
    if (!reader.consume('{'))
        return false;
    reader.skipWhiteSpace();
    if (reader.peek() == '}')
        return reader.consume('}');
    std::vector<double> scratch;
    for (;;) {
        QString key;
        EmbeddingCacheFile::Entry entry;
        if (!reader.readString(key) || !reader.consume(':') || !readEntry(reader, scratch, entry))
            return false;
        // insert() replaces an existing entry, so of two entries with the same key the later one
        // counts.
        entries.insert(key, entry);
        if (reader.consume(','))
            continue;
        return reader.consume('}');
    }
}

// Callers append to buffer() directly, call flushIfFull() between entries and flush() once at the
// end; without that last call the tail would never reach the device.
class ChunkedWriter
{
public:
    explicit ChunkedWriter(QIODevice &device)
        : m_device(device)
    {
        m_buffer.reserve(chunkBytes + 64);
    }

    QByteArray &buffer() { return m_buffer; }

    // True when there was nothing to do yet or the write succeeded. As it is asked only between
    // entries, the buffer can grow past chunkBytes by the size of one entry.
    bool flushIfFull() { return m_buffer.size() < chunkBytes || flush(); }

    bool flush()
    {
        // A short write counts as a failure. The comparison has to come before truncate(), which
        // resets the size it uses.
        const bool written = m_device.write(m_buffer) == m_buffer.size();
        m_buffer.truncate(0); // keeps the capacity for the next chunk
        return written;
    }

    // The numbers joined by commas, each as the shortest text that reads back as the same double. False for a
    // number JSON cannot hold.
    bool appendNumbers(const QList<double> &values)
    {
        // The longest shortest form of a double ("-2.2250738585072014e-308") has 24 characters, plus a comma.
        constexpr qsizetype widestNumber = 25;
        const qsizetype start = m_buffer.size();
        // Making room for the widest case first means the buffer is not reallocated while `out`
        // points into it.
        m_buffer.resize(start + values.size() * widestNumber);
        char *out = m_buffer.data() + start;
        char *const limit = m_buffer.data() + m_buffer.size();
        for (qsizetype i = 0; i < values.size(); ++i) {
            // On this return the buffer still has its unused tail, so the caller must abandon the
            // document and not flush it.
            if (!std::isfinite(values[i]))
                return false;
            if (i > 0)
                *out++ = ',';
            const auto [end, error] = std::to_chars(out, limit, values[i]);
            if (error != std::errc())
                return false;
            out = end;
        }
        // Cuts off the room not needed: for 0.5 and 2, 50 bytes were added, "0.5,2" fills 5 and
        // the other 45 go.
        m_buffer.truncate(out - m_buffer.data());
        return true;
    }

private:
    QIODevice &m_device;
    QByteArray m_buffer;
};

} // namespace

EmbeddingCacheFile::EmbeddingCacheFile(const QString &model, const QHash<QString, Entry> &entries)
    : m_model(model)
    , m_entries(entries)
{ }

std::optional<EmbeddingCacheFile> EmbeddingCacheFile::decode(QIODevice &device)
{
    ChunkedJsonReader reader(device);
    if (!reader.consume('{'))
        return std::nullopt;
    // The optionals tell an absent member from an empty one: an empty model name or an empty set
    // of entries still counts as present.
    std::optional<QString> model;
    std::optional<QHash<QString, Entry>> entries;
    reader.skipWhiteSpace();
    if (reader.peek() != '}') {
        for (;;) {
            QString key;
            if (!reader.readString(key) || !reader.consume(':'))
                return std::nullopt;
            if (key == QLatin1String("model")) {
                QString name;
                if (!reader.readString(name))
                    return std::nullopt;
                model = name;
            } else if (key == QLatin1String("entries")) {
                QHash<QString, Entry> read;
                if (!readEntries(reader, read))
                    return std::nullopt;
                entries = std::move(read);
            } else if (!reader.skipValue()) {
                return std::nullopt;
            }
            if (reader.consume(','))
                continue;
            break;
        }
    }
    // atEnd() comes after the brace, so any text but white space behind the document, or a read
    // error there, discards everything that was read.
    if (!reader.consume('}') || !reader.atEnd() || !model || !entries)
        return std::nullopt;
    return EmbeddingCacheFile(*model, *entries);
}

// A file that cannot be opened gives the same empty result as a damaged one, so callers cannot
// tell the two apart.
std::optional<EmbeddingCacheFile> EmbeddingCacheFile::read(const QString &filePath)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return decode(file);
}

QHash<QString, EmbeddingCacheFile::Entry> EmbeddingCacheFile::loadEntries(const QString &filePath, const QString &model)
{
    if (filePath.isEmpty())
        return {};
    std::optional<EmbeddingCacheFile> file = read(filePath);
    // The model names must match exactly, letter case included.
    if (!file || file->m_model != model)
        return {};
    return file->m_entries;
}

// `out` is the writer's own buffer, so the text appended here and the numbers from appendNumbers()
// land in one sequence. When this returns false, earlier chunks may already be on the device,
// which then holds an incomplete document.
bool EmbeddingCacheFile::encode(QIODevice &device) const
{
    ChunkedWriter writer(device);
    QByteArray &out = writer.buffer();
    out.append("{\"model\":");
    OllamaWire::appendJsonString(out, m_model);
    out.append(",\"entries\":{");

    // Key order keeps the file stable from one search to the next when nothing changed.
    QList<QString> keys = m_entries.keys();
    std::sort(keys.begin(), keys.end());
    bool first = true;
    for (const QString &key : std::as_const(keys)) {
        // The key comes from this same hash, which does not change in between, so the lookup
        // cannot miss.
        const Entry &entry = *m_entries.constFind(key);
        if (!first)
            out.append(',');
        first = false;
        OllamaWire::appendJsonString(out, key);
        out.append(":{\"textHash\":");
        OllamaWire::appendJsonString(out, entry.textHash);
        out.append(",\"vector\":[");
        if (!writer.appendNumbers(entry.vector))
            return false;
        out.append("]}");
        if (!writer.flushIfFull())
            return false;
    }
    out.append("}}");
    // Sends what has gathered since the last full chunk, at the least the closing braces.
    return writer.flush();
}

bool EmbeddingCacheFile::write(const QString &filePath) const
{
    QSaveFile file(filePath);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (!encode(file)) {
        // Drops the partly written temporary file, so it cannot take the place of the existing
        // cache.
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
