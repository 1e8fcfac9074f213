#include "MinimalZipWriter.h"

#include "ExportError.h"

#include <algorithm>
#include <array>
#include <limits>

namespace {

constexpr quint32 localHeaderSignature = 0x04034B50;
constexpr quint32 centralHeaderSignature = 0x02014B50;
constexpr quint32 endRecordSignature = 0x06054B50;
constexpr quint16 versionTwoPointZero = 20;
constexpr quint16 storedMethod = 0;
// Every member carries the same fixed time, so the same content always makes the same archive: midnight of
// 1 January 1980, the first moment an MS-DOS date can name (year 0 from 1980 in bits 9–15, month 1 in bits 5–8,
// day 1 in bits 0–4). A date of 0 would name month 0 and day 0, which archive tools show as an invalid date.
constexpr quint16 fixedModificationTime = 0;
constexpr quint16 fixedModificationDate = (0 << 9) | (1 << 5) | 1;
// Bit 11 tells readers the name is UTF-8; without it many tools decode non-ASCII names as code page 437.
constexpr quint16 utf8NameFlag = 0x0800;
// "Version made by": the high byte names the host whose conventions the names and attributes follow.
constexpr quint16 unixHost = 3;
constexpr quint32 regularFileMode = 0100644; // -rw-r--r--, in the high half of the external attributes
constexpr qint64 maximumMembers = std::numeric_limits<quint16>::max();
constexpr qint64 maximumNameBytes = std::numeric_limits<quint16>::max();
constexpr qint64 maximum32BitValue = std::numeric_limits<quint32>::max();

void appendUInt16LE(QByteArray &bytes, quint16 value)
{
    bytes.append(char(value & 0xFF));
    bytes.append(char((value >> 8) & 0xFF));
}

void appendUInt32LE(QByteArray &bytes, quint32 value)
{
    for (int shift = 0; shift < 32; shift += 8) {
        bytes.append(char((value >> shift) & 0xFF));
    }
}

bool isAscii(const QByteArray &bytes)
{
    for (const char byte : bytes) {
        if (static_cast<unsigned char>(byte) >= 0x80) {
            return false;
        }
    }
    return true;
}

constexpr std::array<quint32, 256> makeCrcTable()
{
    std::array<quint32, 256> table {};
    for (quint32 index = 0; index < 256; ++index) {
        quint32 value = index;
        for (int bit = 0; bit < 8; ++bit) {
            value = (value & 1) ? (value >> 1) ^ 0xEDB88320u : value >> 1;
        }
        table[index] = value;
    }
    return table;
}

constexpr std::array<quint32, 256> crcTable = makeCrcTable();

} // namespace

quint32 MinimalZipWriter::crc32(const QByteArray &data)
{
    // The reflected 0xEDB88320 polynomial of the ZIP format (zlib's value), a byte at a time through a table.
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : data) {
        crc = crcTable[(crc ^ static_cast<unsigned char>(byte)) & 0xFF] ^ (crc >> 8);
    }
    return ~crc;
}

void MinimalZipWriter::addFile(const QString &path, const QByteArray &data)
{
    if (m_entries.size() >= maximumMembers) {
        throw ExportError(QStringLiteral("The archive can't hold more than 65,535 files."));
    }
    Entry entry;
    entry.name = path.toUtf8();
    if (entry.name.size() > maximumNameBytes) {
        throw ExportError(QStringLiteral("The file name “%1…” is too long for an archive.").arg(path.left(40)));
    }
    if (data.size() > maximum32BitValue) {
        throw ExportError(QStringLiteral("The file “%1” is too large for an archive (4 GB at most).").arg(path));
    }
    if (m_buffer.size() > maximum32BitValue) {
        throw ExportError(QStringLiteral("The archive would be larger than 4 GB."));
    }
    entry.flags = isAscii(entry.name) ? 0 : utf8NameFlag;
    entry.crc = crc32(data);
    entry.size = quint32(data.size());
    entry.offset = quint32(m_buffer.size());

    // No reserve() for exactly this member: it would grow the buffer by one member at a time, copying the whole
    // archive on every call (65,535 small members took minutes where realloc cannot grow in place); append()
    // grows it geometrically.
    appendUInt32LE(m_buffer, localHeaderSignature);
    appendUInt16LE(m_buffer, versionTwoPointZero);
    appendUInt16LE(m_buffer, entry.flags);
    appendUInt16LE(m_buffer, storedMethod);
    appendUInt16LE(m_buffer, fixedModificationTime);
    appendUInt16LE(m_buffer, fixedModificationDate);
    appendUInt32LE(m_buffer, entry.crc);
    appendUInt32LE(m_buffer, entry.size); // compressed size
    appendUInt32LE(m_buffer, entry.size); // uncompressed size
    appendUInt16LE(m_buffer, quint16(entry.name.size()));
    appendUInt16LE(m_buffer, 0); // extra field length
    m_buffer.append(entry.name);
    m_buffer.append(data);

    m_entries.append(std::move(entry));
}

QByteArray MinimalZipWriter::finalize() const
{
    const qint64 directoryOffset = m_buffer.size();
    qint64 directorySize = 0;
    for (const Entry &entry : m_entries) {
        directorySize += 46 + entry.name.size();
    }
    if (directoryOffset > maximum32BitValue || directorySize > maximum32BitValue) {
        throw ExportError(QStringLiteral("The archive would be larger than 4 GB."));
    }

    // Info-ZIP's unzip reads names from an MS-DOS host in the DOS code page, whatever bit 11 says, and garbles
    // every non-ASCII name. An archive holding one declares the Unix host (with ordinary file modes, which that
    // host requires); all-ASCII archives keep the MS-DOS host and stay byte for byte as they always were.
    const bool anyUtf8Name = std::any_of(m_entries.begin(), m_entries.end(),
                                         [](const Entry &entry) { return entry.flags & utf8NameFlag; });
    const quint16 madeBy = anyUtf8Name ? quint16(unixHost << 8 | versionTwoPointZero) : versionTwoPointZero;
    const quint32 externalAttributes = anyUtf8Name ? regularFileMode << 16 : 0;

    QByteArray archive;
    archive.reserve(directoryOffset + directorySize + 22);
    archive.append(m_buffer);
    for (const Entry &entry : m_entries) {
        appendUInt32LE(archive, centralHeaderSignature);
        appendUInt16LE(archive, madeBy);
        appendUInt16LE(archive, versionTwoPointZero); // needed to extract
        appendUInt16LE(archive, entry.flags);
        appendUInt16LE(archive, storedMethod);
        appendUInt16LE(archive, fixedModificationTime);
        appendUInt16LE(archive, fixedModificationDate);
        appendUInt32LE(archive, entry.crc);
        appendUInt32LE(archive, entry.size);
        appendUInt32LE(archive, entry.size);
        appendUInt16LE(archive, quint16(entry.name.size()));
        appendUInt16LE(archive, 0); // extra field length
        appendUInt16LE(archive, 0); // comment length
        appendUInt16LE(archive, 0); // disk number start
        appendUInt16LE(archive, 0); // internal attributes
        appendUInt32LE(archive, externalAttributes);
        appendUInt32LE(archive, entry.offset);
        archive.append(entry.name);
    }

    appendUInt32LE(archive, endRecordSignature);
    appendUInt16LE(archive, 0); // this disk
    appendUInt16LE(archive, 0); // disk of the central directory
    appendUInt16LE(archive, quint16(m_entries.size()));
    appendUInt16LE(archive, quint16(m_entries.size()));
    appendUInt32LE(archive, quint32(directorySize));
    appendUInt32LE(archive, quint32(directoryOffset));
    appendUInt16LE(archive, 0); // comment length
    return archive;
}
