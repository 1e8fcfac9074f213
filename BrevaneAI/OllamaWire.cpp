/*
 * Writes request bodies by hand and reads answers with Qt's JSON parser. Both body builders pass
 * the caller's strings through appendJsonString, and the three answer readers start from
 * parseObject. The readers return nothing on a mismatch instead of throwing, so each caller
 * decides whether that is an error. throwForTransportFailure belongs before any look at status or
 * body, which only an answered exchange fills in.
 */
#include "OllamaWire.h"

#include "OllamaCodeSuggestionError.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringDecoder>

namespace OllamaWire {

namespace {

// Gives nothing for an empty body, broken JSON or a top-level value that is not an object.
std::optional<QJsonObject> parseObject(const QByteArray &body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

} // namespace

void appendJsonString(QByteArray &out, const QString &text)
{
    static const char hexDigits[] = "0123456789abcdef";
    // Escaping byte by byte works because every byte of a multi-byte UTF-8 character is 0x80 or
    // higher, so none can be mistaken for a quote, a backslash or a control character.
    const QByteArray utf8 = text.toUtf8();
    out.reserve(out.size() + utf8.size() + 2);
    out.append('"');
    for (const char character : utf8) {
        // Where char is signed, those high bytes are negative and would pass the test for control
        // characters below; the cast prevents that.
        const auto byte = static_cast<unsigned char>(character);
        switch (byte) {
        case '"':
            out.append("\\\"");
            break;
        case '\\':
            out.append("\\\\");
            break;
        case '\n':
            out.append("\\n");
            break;
        case '\r':
            out.append("\\r");
            break;
        case '\t':
            out.append("\\t");
            break;
        case '\b':
            out.append("\\b");
            break;
        case '\f':
            out.append("\\f");
            break;
        default:
            if (byte < 0x20) {
                out.append("\\u00");
                out.append(hexDigits[byte >> 4]);
                out.append(hexDigits[byte & 0xF]);
            } else {
                out.append(character);
            }
        }
    }
    out.append('"');
}

QByteArray generateRequestBody(const QString &model, const QString &prompt)
{
    QByteArray body("{\"model\":");
    appendJsonString(body, model);
    body.append(",\"prompt\":");
    appendJsonString(body, prompt);
    // Without streaming the answer is one JSON object, which is what generatedText expects to
    // parse.
    body.append(",\"stream\":false,\"format\":\"json\"}");
    return body;
}

QByteArray embeddingsRequestBody(const QString &model, const QString &prompt)
{
    QByteArray body("{\"model\":");
    appendJsonString(body, model);
    body.append(",\"prompt\":");
    appendJsonString(body, prompt);
    body.append('}');
    return body;
}

std::optional<QString> generatedText(const QByteArray &body)
{
    const std::optional<QJsonObject> object = parseObject(body);
    if (!object)
        return std::nullopt;
    const QJsonValue response = object->value(QLatin1String("response"));
    // An empty string is still text and is returned as such; only a missing or non-string value
    // gives nothing.
    if (!response.isString())
        return std::nullopt;
    return response.toString();
}

std::optional<QStringList> tagNames(const QByteArray &body)
{
    const std::optional<QJsonObject> object = parseObject(body);
    if (!object)
        return std::nullopt;
    const QJsonValue models = object->value(QLatin1String("models"));
    if (!models.isArray())
        return std::nullopt;
    QStringList names;
    for (const QJsonValue &entry : models.toArray()) {
        // toObject gives an empty object for any other kind of value, so the name can be read
        // before the entry's kind is tested. One bad entry rejects the whole list.
        const QJsonValue name = entry.toObject().value(QLatin1String("name"));
        if (!entry.isObject() || !name.isString())
            return std::nullopt;
        names.append(name.toString());
    }
    return names;
}

std::optional<QList<double>> embedding(const QByteArray &body)
{
    const std::optional<QJsonObject> object = parseObject(body);
    if (!object)
        return std::nullopt;
    const QJsonValue values = object->value(QLatin1String("embedding"));
    if (!values.isArray())
        return std::nullopt;
    const QJsonArray array = values.toArray();
    QList<double> vector;
    vector.reserve(array.size());
    for (const QJsonValue &value : array) {
        // Skipping a bad element would shift the later dimensions, so the whole vector is
        // rejected. An empty array gives an empty vector, not nothing.
        if (!value.isDouble())
            return std::nullopt;
        vector.append(value.toDouble());
    }
    return vector;
}

void throwForTransportFailure(const OllamaExchange::Outcome &outcome)
{
    switch (outcome.kind) {
    case OllamaExchange::Outcome::Kind::TimedOut:
        throw OllamaCodeSuggestionError::timedOut();
    case OllamaExchange::Outcome::Kind::TransportFailed:
        throw OllamaCodeSuggestionError::ollamaNotRunning();
    case OllamaExchange::Outcome::Kind::Answered:
    // OllamaFuture::resolve does not pass a cancelled outcome to its interpreter, so there is
    // nothing to map here.
    case OllamaExchange::Outcome::Kind::Cancelled:
        break;
    }
}

QString bodyText(const QByteArray &body)
{
    // Stateless makes a character cut off at the end of the body an error instead of a remainder
    // kept for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode converts only when its result is turned into a QString, so this has to happen before
    // hasError is asked.
    const QString text = decoder.decode(body);
    return decoder.hasError() ? QString() : text;
}

QString statusDetail(int status)
{
    return QStringLiteral("HTTP status %1").arg(status);
}

} // namespace OllamaWire
