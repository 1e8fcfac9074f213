/*
 * Builds a Whisper model folder from a shape and a seed: the weights first, then the JSON and text
 * files around them. One list of tensor names and dimensions is walked twice, once to give each
 * tensor its byte range in the header and once to generate its values. A single generator state
 * runs through all tensors, so shape and seed fix the weights. Sizes and token ids in the JSON
 * must agree with the tensors and with what WhisperConfig::fromFolder checks.
 */
#include "WhisperCheckpointWriter.h"

#include "WhisperError.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

void writeFile(const QString &path, const QByteArray &content)
{
    // WriteOnly truncates, so an existing file is replaced. Comparing the count from write with
    // the size catches a short write as well as an error.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        throw WhisperError("Could not write " + path.toStdString() + ".");
}

void writeJson(const QString &path, const QJsonObject &object)
{
    writeFile(path, QJsonDocument(object).toJson());
}

// splitmix64: fast, seedable, and good enough for weights that only need a plausible spread.
uint64_t nextRandom(uint64_t &state)
{
    // The increment is odd, so the state passes through all 2^64 values before repeating, and any
    // seed will do, zero included.
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Moves the exponent from float32's bias of 127 to float16's 15 and cuts the mantissa from 23 bits
// to 10 without rounding. For 1.0f the exponent becomes 15 and the result 0x3C00; 0.02f, which is
// 1.28 · 2^-6, gives 0x251E, about 0.01999.
uint16_t floatToHalf(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const uint32_t sign = (bits >> 16) & 0x8000u;
    const int exponent = int((bits >> 23) & 0xFF) - 127 + 15;
    const uint32_t mantissa = bits & 0x7FFFFFu;
    // Below 2^-14 the value would need a float16 subnormal; it becomes a zero of the same sign
    // instead.
    if (exponent <= 0)
        return uint16_t(sign);
    // From 65,536 up, the result is an infinity of the same sign.
    if (exponent >= 31)
        return uint16_t(sign | 0x7C00u);
    return uint16_t(sign | (uint32_t(exponent) << 10) | (mantissa >> 13));
}

} // namespace

void WhisperCheckpointWriter::write(const QString &folder, const Shape &shape, uint64_t seed)
{
    if (!QDir().mkpath(folder))
        throw WhisperError("Could not create " + folder.toStdString() + ".");
    const int d = shape.modelWidth, f = shape.feedForward;
    const bool hundredLanguages = shape.vocabularySize >= 51866;
    const int languageCount = hundredLanguages ? 100 : 99;

    // Tensors in name order, as the host's files list them.
    std::vector<std::pair<std::string, std::vector<int64_t>>> tensors;
    const auto add = [&tensors](const std::string &name, std::vector<int64_t> dims) {
        tensors.emplace_back(name, std::move(dims));
    };
    // Seven tensors, since Whisper's key projection has no bias. The prefix comes without its
    // final dot, unlike the one feedForward takes.
    const auto attention = [&](const std::string &prefix) {
        for (const char *projection : { "q_proj", "k_proj", "v_proj", "out_proj" }) {
            add(prefix + "." + projection + ".weight", { d, d });
            if (std::string(projection) != "k_proj")
                add(prefix + "." + projection + ".bias", { d });
        }
    };
    const auto norm = [&](const std::string &name) {
        add(name + ".weight", { d });
        add(name + ".bias", { d });
    };
    const auto feedForward = [&](const std::string &prefix) {
        add(prefix + "fc1.weight", { f, d });
        add(prefix + "fc1.bias", { f });
        add(prefix + "fc2.weight", { d, f });
        add(prefix + "fc2.bias", { d });
    };
    add("model.encoder.conv1.weight", { d, shape.melCount, 3 });
    add("model.encoder.conv1.bias", { d });
    add("model.encoder.conv2.weight", { d, d, 3 });
    add("model.encoder.conv2.bias", { d });
    // The 1500 rows here and the 448 in the decoder must match max_source_positions and
    // max_target_positions in config.json.
    add("model.encoder.embed_positions.weight", { 1500, d });
    for (int i = 0; i < shape.encoderLayers; ++i) {
        const std::string prefix = "model.encoder.layers." + std::to_string(i) + ".";
        attention(prefix + "self_attn");
        norm(prefix + "self_attn_layer_norm");
        feedForward(prefix);
        norm(prefix + "final_layer_norm");
    }
    norm("model.encoder.layer_norm");
    add("model.decoder.embed_tokens.weight", { shape.vocabularySize, d });
    add("model.decoder.embed_positions.weight", { 448, d });
    for (int i = 0; i < shape.decoderLayers; ++i) {
        const std::string prefix = "model.decoder.layers." + std::to_string(i) + ".";
        attention(prefix + "self_attn");
        norm(prefix + "self_attn_layer_norm");
        attention(prefix + "encoder_attn");
        norm(prefix + "encoder_attn_layer_norm");
        feedForward(prefix);
        norm(prefix + "final_layer_norm");
    }
    norm("model.decoder.layer_norm");

    QJsonObject header;
    header.insert(QStringLiteral("__metadata__"), QJsonObject { { QStringLiteral("format"), QStringLiteral("pt") } });
    // Offsets count from the first byte after the header, two bytes a value. In the default shape
    // conv1.weight holds 1280 · 128 · 3 = 491,520 values and takes bytes 0 to 983,040, end
    // excluded; conv1.bias starts there and ends at 985,600.
    uint64_t offset = 0;
    for (const auto &[name, dims] : tensors) {
        uint64_t count = 1;
        QJsonArray shapeArray;
        for (const int64_t extent : dims) {
            count *= uint64_t(extent);
            shapeArray.append(qint64(extent));
        }
        header.insert(QString::fromStdString(name),
                      QJsonObject { { QStringLiteral("dtype"), QStringLiteral("F16") },
                                    { QStringLiteral("shape"), shapeArray },
                                    { QStringLiteral("data_offsets"),
                                      QJsonArray { qint64(offset), qint64(offset + 2 * count) } } });
        offset += 2 * count;
    }
    QByteArray headerBytes = QJsonDocument(header).toJson(QJsonDocument::Compact);
    // Trailing spaces are legal JSON and count towards the stored length. With the 8-byte length
    // in front, the padding also starts the data on a multiple of eight: 1,001 bytes become 1,008.
    while (headerBytes.size() % 8 != 0)
        headerBytes.append(' ');
    QFile file(folder + QLatin1String("/model.safetensors"));
    if (!file.open(QIODevice::WriteOnly))
        throw WhisperError("Could not write the checkpoint in " + folder.toStdString() + ".");
    QByteArray length(8, '\0');
    // Lowest byte first, whatever the machine's own order: 1,008 is 0x3F0, stored as F0 03 and six
    // zeros.
    for (int i = 0; i < 8; ++i)
        length[i] = char((uint64_t(headerBytes.size()) >> (8 * i)) & 0xFF);
    file.write(length);
    file.write(headerBytes);
    uint64_t state = seed;
    std::vector<uint16_t> block;
    // Must follow the header loop's order, or the offsets would point into other tensors. The
    // block is reused, so memory holds one tensor's values at a time.
    for (const auto &[name, dims] : tensors) {
        uint64_t count = 1;
        for (const int64_t extent : dims)
            count *= uint64_t(extent);
        const bool isNormWeight = name.find("layer_norm.weight") != std::string::npos;
        const bool isBias = name.find(".bias") != std::string::npos || name.find("layer_norm") != std::string::npos;
        // Scaled like trained weights: fan-in normalised matrices, small biases, unit norm gains.
        const double fanIn = dims.size() >= 2 ? double(dims[1]) * (dims.size() == 3 ? double(dims[2]) : 1.0) : 1.0;
        // The norm test comes first because isBias is also true for a norm's weight. A 1280 × 1280
        // matrix gets 1 / √1280, about 0.028.
        const double scale = isNormWeight ? 0.1 : isBias ? 0.02 : 1.0 / std::sqrt(fanIn);
        block.resize(size_t(count));
        for (uint64_t i = 0; i < count; ++i) {
            const double uniform = double(nextRandom(state) >> 11) * (1.0 / 9007199254740992.0);
            // A uniform value in [-1, 1) has a standard deviation of 1/√3, so the factor √3 makes
            // the spread equal to scale. Norm gains land between about 0.83 and 1.17.
            const double value = (uniform * 2.0 - 1.0) * std::sqrt(3.0) * scale + (isNormWeight ? 1.0 : 0.0);
            block[size_t(i)] = floatToHalf(float(value));
        }
        const qint64 bytes = qint64(block.size() * sizeof(uint16_t));
        if (file.write(reinterpret_cast<const char *>(block.data()), bytes) != bytes)
            throw WhisperError("Could not write the checkpoint in " + folder.toStdString() + ".");
    }
    file.close();

    writeJson(folder + QLatin1String("/config.json"),
              QJsonObject { { QStringLiteral("model_type"), QStringLiteral("whisper") },
                            { QStringLiteral("d_model"), d },
                            { QStringLiteral("encoder_layers"), shape.encoderLayers },
                            { QStringLiteral("decoder_layers"), shape.decoderLayers },
                            { QStringLiteral("encoder_attention_heads"), shape.heads },
                            { QStringLiteral("decoder_attention_heads"), shape.heads },
                            { QStringLiteral("encoder_ffn_dim"), f },
                            { QStringLiteral("decoder_ffn_dim"), f },
                            { QStringLiteral("num_mel_bins"), shape.melCount },
                            { QStringLiteral("vocab_size"), shape.vocabularySize },
                            { QStringLiteral("max_source_positions"), 1500 },
                            { QStringLiteral("max_target_positions"), 448 },
                            { QStringLiteral("median_filter_width"), 7 },
                            { QStringLiteral("torch_dtype"), QStringLiteral("float16") } });
    QJsonArray alignmentHeads;
    // At most three heads, all in the last decoder layer. The limit keeps them inside the shape,
    // as fromFolder refuses a pair outside it; the default shape gives [3, 0], [3, 1] and [3, 2].
    for (int head = 0; head < std::min(3, shape.heads); ++head)
        alignmentHeads.append(QJsonArray { shape.decoderLayers - 1, head });
    QJsonObject added;
    // Ordinary tokens take ids 0 to 50256, and each insert below takes the next id, so the order
    // of the inserts is the id layout. The languages must lie directly between the
    // start-of-transcript and translate tokens, where fromFolder looks for them.
    int id = 50257;
    added.insert(QStringLiteral("<|endoftext|>"), id++);
    added.insert(QStringLiteral("<|startoftranscript|>"), id++);
    for (int language = 0; language < languageCount; ++language)
        added.insert(language == 0 ? QStringLiteral("<|en|>") : QStringLiteral("<|l%1|>").arg(language), id++);
    const int translate = id;
    // Transcribe must stay right after translate, since task_to_id below gives it as translate +
    // 1.
    for (const char *special : { "<|translate|>", "<|transcribe|>", "<|startoflm|>", "<|startofprev|>" })
        added.insert(QLatin1String(special), id++);
    added.insert(hundredLanguages ? QStringLiteral("<|nospeech|>") : QStringLiteral("<|nocaptions|>"), id++);
    added.insert(QStringLiteral("<|notimestamps|>"), id++);
    // 1,501 tokens from 0.00 to 30.00; the two fixed decimals give the first one the name
    // fromFolder looks up.
    for (int step = 0; step <= 1500; ++step)
        added.insert(QStringLiteral("<|%1|>").arg(step * 0.02, 0, 'f', 2), id++);
    // The count closes for just two sizes: 50257 + 2 + 99 + 4 + 1 + 1 + 1501 = 51865, or 51866
    // with 100 languages.
    if (id != shape.vocabularySize)
        throw WhisperError("The checkpoint shape's vocabulary does not fit the special tokens.");
    writeJson(folder + QLatin1String("/added_tokens.json"), added);
    writeJson(folder + QLatin1String("/generation_config.json"),
              QJsonObject { { QStringLiteral("alignment_heads"), alignmentHeads },
                            { QStringLiteral("suppress_tokens"), QJsonArray { 1, 2, 7, 8, 9, 10, 14, 25 } },
                            { QStringLiteral("begin_suppress_tokens"), QJsonArray { 220, 50257 } },
                            { QStringLiteral("task_to_id"),
                              QJsonObject { { QStringLiteral("translate"), translate },
                                            { QStringLiteral("transcribe"), translate + 1 } } },
                            { QStringLiteral("max_length"), 448 } });
    // Ordinary tokens: the 256 bytes in their printable form, then made-up words that start with a space.
    QJsonObject vocabulary;
    std::u32string byteCharacter(256, U'\0');
    // Printable bytes stand for themselves; the other 68 get code points from 256 up, which no
    // byte value can collide with. Bytes 0 to 32 all belong to that group, so the space becomes
    // 256 + 32 = 288 (U+0120).
    for (int byte = 0, next = 256; byte < 256; ++byte) {
        const bool printable = (byte >= '!' && byte <= '~') || (byte >= 0xA1 && byte <= 0xAC) || byte >= 0xAE;
        byteCharacter[size_t(byte)] = char32_t(printable ? byte : next++);
    }
    for (int token = 0; token < 50257; ++token) {
        // Ids below 256 equal their byte. The rest are the space's character plus the id in
        // decimal, so no two tokens share a text and overwrite each other in the object.
        const std::u32string text = token < 256 ? std::u32string(1, byteCharacter[size_t(token)])
                                                : byteCharacter[' '] + QString::number(token).toStdU32String();
        vocabulary.insert(QString::fromStdU32String(text), token);
    }
    writeJson(folder + QLatin1String("/vocab.json"), vocabulary);
    // Just the version line: the list holds no merge rules.
    writeFile(folder + QLatin1String("/merges.txt"), QByteArray("#version: 0.2\n"));
    writeJson(folder + QLatin1String("/preprocessor_config.json"),
              QJsonObject { { QStringLiteral("feature_size"), shape.melCount },
                            { QStringLiteral("n_fft"), 400 },
                            { QStringLiteral("hop_length"), 160 },
                            { QStringLiteral("chunk_length"), 30 },
                            { QStringLiteral("sampling_rate"), 16000 } });
}
