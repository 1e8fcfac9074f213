/*
 * Maps a model file into memory and indexes its tensors by name without copying their data. The
 * constructor reads the length prefix, parses the JSON header and checks each entry's type, shape
 * and offsets before storing a pointer into the mapping. Lookups then go through tensor(), and
 * halfTensor() adds checks on type, shape and alignment. The pointers handed out depend on the
 * mapping, so they must not be used after this object is destroyed.
 */
#include "SafetensorsFile.h"

#include "WhisperError.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstring>

namespace {

// Bytes per element; 0 marks an unknown type, which the constructor rejects. A missing dtype, or
// an entry that is no JSON object, arrives as an empty string and ends there too.
size_t dtypeSize(const std::string &dtype)
{
    if (dtype == "F16" || dtype == "BF16" || dtype == "I16")
        return 2;
    if (dtype == "F32" || dtype == "I32")
        return 4;
    if (dtype == "F64" || dtype == "I64")
        return 8;
    if (dtype == "U8" || dtype == "I8" || dtype == "BOOL")
        return 1;
    return 0;
}

std::string shapeText(const std::vector<int64_t> &shape)
{
    std::string text = "[";
    for (size_t i = 0; i < shape.size(); ++i)
        text += (i ? ", " : "") + std::to_string(shape[i]);
    return text + "]";
}

} // namespace

SafetensorsFile::SafetensorsFile(const QString &path)
    : m_file(std::make_unique<QFile>(path))
{
    const std::string name = path.toStdString();
    if (!m_file->open(QIODevice::ReadOnly))
        throw WhisperError("The speech model file " + name + " could not be opened.");
    const qint64 fileSize = m_file->size();
    const auto broken = [&name](const std::string &why) {
        return WhisperError("The speech model file " + name + " is damaged (" + why + ").");
    };
    // Must come before the header length check, where fileSize - 8 is computed unsigned and would
    // wrap for a shorter file.
    if (fileSize < 8)
        throw broken("too short");
    // The mapping lasts only as long as the QFile, which is why the file is held as a member
    // instead of a local.
    const uchar *base = m_file->map(0, fileSize);
    if (!base)
        throw WhisperError("The speech model file " + name + " could not be mapped into memory.");
    uint64_t headerLength = 0;
    // The length is little-endian, so the loop starts at the highest byte: 10 01 followed by six
    // zero bytes gives 0x110, or 272. Assembling it by shifts works on any host byte order.
    for (int i = 7; i >= 0; --i)
        headerLength = headerLength << 8 | base[i];
    if (headerLength > uint64_t(fileSize) - 8 || headerLength > (uint64_t(1) << 30))
        throw broken("header length");
    QJsonParseError parseError;
    // fromRawData wraps the mapped bytes without copying the header.
    const QJsonDocument header = QJsonDocument::fromJson(
        QByteArray::fromRawData(reinterpret_cast<const char *>(base + 8), qsizetype(headerLength)), &parseError);
    if (parseError.error != QJsonParseError::NoError || !header.isObject())
        throw broken("header is not JSON");
    const unsigned char *dataStart = base + 8 + headerLength;
    const uint64_t dataSize = uint64_t(fileSize) - 8 - headerLength;
    const QJsonObject entries = header.object();
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        // This key holds free-form metadata, not a tensor, and would fail the type check below.
        if (it.key() == QLatin1String("__metadata__"))
            continue;
        const QJsonObject entry = it.value().toObject();
        Tensor tensor;
        tensor.dtype = entry.value(QLatin1String("dtype")).toString().toStdString();
        const size_t elementSize = dtypeSize(tensor.dtype);
        if (elementSize == 0)
            throw broken("unknown type " + tensor.dtype);
        // Starting at 1 makes an empty shape a scalar with one element, while an extent of 0 gives
        // an empty tensor.
        uint64_t elements = 1;
        for (const QJsonValue &extent : entry.value(QLatin1String("shape")).toArray()) {
            // A value that is not a number becomes -1 and is rejected with the negative ones.
            const double value = extent.toDouble(-1);
            if (value < 0 || value > 1e12)
                throw broken("shape of " + it.key().toStdString());
            tensor.shape.push_back(int64_t(value));
            elements *= uint64_t(value);
        }
        const QJsonArray offsets = entry.value(QLatin1String("data_offsets")).toArray();
        if (offsets.size() != 2)
            throw broken("offsets of " + it.key().toStdString());
        const double begin = offsets[0].toDouble(-1), end = offsets[1].toDouble(-1);
        // Offsets count from the end of the header, with the end exclusive. The span must match
        // the shape: F16 with shape [2, 3] needs 6 * 2 = 12 bytes, so offsets 100 and 112 pass
        // while 100 and 114 do not.
        if (begin < 0 || end < begin || end > double(dataSize) || uint64_t(end - begin) != elements * elementSize)
            throw broken("offsets of " + it.key().toStdString());
        tensor.data = dataStart + uint64_t(begin);
        tensor.byteCount = size_t(end - begin);
        m_tensors.emplace(it.key().toStdString(), std::move(tensor));
    }
}

bool SafetensorsFile::contains(const std::string &name) const
{
    return m_tensors.count(name) != 0;
}

// The reference points into the map and stays valid while this object exists. A missing name
// throws, so callers with optional tensors should ask contains() first.
const SafetensorsFile::Tensor &SafetensorsFile::tensor(const std::string &name) const
{
    const auto found = m_tensors.find(name);
    if (found == m_tensors.end())
        throw WhisperError("The speech model lacks the tensor " + name + ".");
    return found->second;
}

// Returns raw 16-bit patterns, not converted numbers. The shape must match exactly, including the
// order of extents: [2, 3] does not satisfy [3, 2], although both hold six elements.
const uint16_t *SafetensorsFile::halfTensor(const std::string &name, const std::vector<int64_t> &shape) const
{
    const Tensor &found = tensor(name);
    if (found.dtype != "F16")
        throw WhisperError("The speech model tensor " + name + " is " + found.dtype + ", not float16.");
    if (found.shape != shape)
        throw WhisperError("The speech model tensor " + name + " has the shape " + shapeText(found.shape)
                           + ", expected " + shapeText(shape) + ".");
    // Every offset in the header is even for float16 data in practice; an odd one would misalign the reads.
    if (reinterpret_cast<uintptr_t>(found.data) % alignof(uint16_t) != 0)
        throw WhisperError("The speech model tensor " + name + " is not aligned.");
    return reinterpret_cast<const uint16_t *>(found.data);
}
