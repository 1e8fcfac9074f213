/*
 * Turns three JSON files of a model folder into a checked WhisperConfig, and maps between language
 * codes and token ids. Sizes are read first because attention heads and token ids are checked
 * against them; the token ids are checked in turn before the language and text tables are built
 * from them. A required value that is missing or out of range throws, so the caller gets a full
 * configuration or none.
 */
#include "WhisperConfig.h"

#include "WhisperError.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <map>

namespace {

QJsonObject readObject(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw WhisperError("The speech model file " + path.toStdString() + " could not be opened.");
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw WhisperError("The speech model file " + path.toStdString() + " is not valid JSON.");
    return document.object();
}

// A missing key or a value that is not a number reads as -1 and is refused. The upper bound keeps
// the cast to int in range, and the last test refuses fractions such as 1280.5.
int positiveInteger(const QJsonObject &object, const char *key, const QString &path)
{
    const double value = object.value(QLatin1String(key)).toDouble(-1);
    if (value <= 0 || value > 1e7 || value != double(int(value)))
        throw WhisperError("The speech model file " + path.toStdString() + " has no valid " + key + ".");
    return int(value);
}

} // namespace

WhisperConfig WhisperConfig::fromFolder(const QString &modelFolder)
{
    WhisperConfig config;
    const QString configPath = modelFolder + QLatin1String("/config.json");
    const QJsonObject json = readObject(configPath);
    config.melCount = positiveInteger(json, "num_mel_bins", configPath);
    config.modelWidth = positiveInteger(json, "d_model", configPath);
    config.encoderLayers = positiveInteger(json, "encoder_layers", configPath);
    config.encoderHeads = positiveInteger(json, "encoder_attention_heads", configPath);
    config.encoderFeedForward = positiveInteger(json, "encoder_ffn_dim", configPath);
    config.decoderLayers = positiveInteger(json, "decoder_layers", configPath);
    config.decoderHeads = positiveInteger(json, "decoder_attention_heads", configPath);
    config.decoderFeedForward = positiveInteger(json, "decoder_ffn_dim", configPath);
    config.vocabularySize = positiveInteger(json, "vocab_size", configPath);
    config.audioPositions = positiveInteger(json, "max_source_positions", configPath);
    config.textPositions = positiveInteger(json, "max_target_positions", configPath);
    if (json.contains(QLatin1String("median_filter_width")))
        config.medianFilterWidth = positiveInteger(json, "median_filter_width", configPath);
    // Both head counts are at least 1 by now, so the remainder is defined.
    if (config.modelWidth % config.encoderHeads != 0 || config.modelWidth % config.decoderHeads != 0)
        throw WhisperError("The speech model's width does not divide into its attention heads.");

    const QString generationPath = modelFolder + QLatin1String("/generation_config.json");
    const QJsonObject generation = readObject(generationPath);
    for (const QJsonValue &pair : generation.value(QLatin1String("alignment_heads")).toArray()) {
        const QJsonArray layerHead = pair.toArray();
        // An index past the array's end reads as -1, so a short pair is refused like a negative
        // number.
        const int layer = layerHead.at(0).toInt(-1), head = layerHead.at(1).toInt(-1);
        if (layerHead.size() != 2 || layer < 0 || layer >= config.decoderLayers || head < 0
            || head >= config.decoderHeads)
            throw WhisperError("The speech model's alignment heads do not fit its decoder.");
        config.alignmentHeads.emplace_back(layer, head);
    }
    // Without a list, the upper half of the decoder's heads times the words.
    if (config.alignmentHeads.empty()) {
        // With 4 layers and 20 heads this takes layers 2 and 3, 40 pairs; a single layer is taken
        // whole.
        for (int layer = config.decoderLayers / 2; layer < config.decoderLayers; ++layer)
            for (int head = 0; head < config.decoderHeads; ++head)
                config.alignmentHeads.emplace_back(layer, head);
    }
    for (const QJsonValue &token : generation.value(QLatin1String("suppress_tokens")).toArray())
        config.suppressTokens.push_back(token.toInt());

    const QString addedPath = modelFolder + QLatin1String("/added_tokens.json");
    const QJsonObject added = readObject(addedPath);
    // Inverts the file's name-to-id map for the two loops below. Entries without an integer id
    // land under -1, which neither loop reads.
    std::map<int, std::string> specials;
    for (auto it = added.begin(); it != added.end(); ++it)
        specials[it.value().toInt(-1)] = it.key().toStdString();
    const auto idOf = [&added](const char *name) { return added.value(QLatin1String(name)).toInt(-1); };
    config.endOfText = idOf("<|endoftext|>");
    config.startOfTranscript = idOf("<|startoftranscript|>");
    config.translate = idOf("<|translate|>");
    config.transcribe = idOf("<|transcribe|>");
    config.startOfLanguageModel = idOf("<|startoflm|>");
    config.startOfPrevious = idOf("<|startofprev|>");
    // The 99-language vocabularies call it "nocaptions", the 100-language one "nospeech".
    config.noSpeech = added.contains(QLatin1String("<|nospeech|>")) ? idOf("<|nospeech|>") : idOf("<|nocaptions|>");
    config.noTimestamps = idOf("<|notimestamps|>");
    config.timestampBegin = idOf("<|0.00|>");
    const int ids[] = { config.endOfText,  config.startOfTranscript,    config.translate,
                        config.transcribe, config.startOfLanguageModel, config.startOfPrevious,
                        config.noSpeech,   config.noTimestamps,         config.timestampBegin };
    // An absent token has id -1 and stops here, so the loops below start from valid ids.
    for (const int id : ids)
        if (id < 0 || id >= config.vocabularySize)
            throw WhisperError("The speech model's special tokens are incomplete.");
    // Each id between the two must be a language, because languageToken and languageCode count
    // positions and a gap would shift the later codes. For an unnamed id, operator[] yields an
    // empty text, which the size test refuses. A six-character text for en loses its four marks
    // and leaves "en".
    for (int id = config.startOfTranscript + 1; id < config.translate; ++id) {
        const std::string &text = specials[id];
        if (text.size() < 5 || text.compare(0, 2, "<|") != 0)
            throw WhisperError("The speech model's language tokens are incomplete.");
        config.languages.push_back(text.substr(2, text.size() - 4));
    }
    // One entry per id, empty where the file names none, so the index stays id - endOfText.
    for (int id = config.endOfText; id < config.vocabularySize; ++id) {
        const auto found = specials.find(id);
        config.specialTokenTexts.push_back(found == specials.end() ? std::string() : found->second);
    }
    return config;
}

// Position 0 is the id after startOfTranscript: if that is 50258, the first language is 50259. An
// unknown code gives -1.
int WhisperConfig::languageToken(const std::string &code) const
{
    for (size_t i = 0; i < languages.size(); ++i)
        if (languages[i] == code)
            return startOfTranscript + 1 + int(i);
    return -1;
}

// Both ends are excluded. In a default configuration both are -1, so no token passes.
bool WhisperConfig::isLanguageToken(int token) const
{
    return token > startOfTranscript && token < translate;
}

// The range test keeps the index inside languages, which fromFolder fills with one code per id in
// that range; other tokens give an empty string.
std::string WhisperConfig::languageCode(int token) const
{
    return isLanguageToken(token) ? languages[size_t(token - startOfTranscript - 1)] : std::string();
}
