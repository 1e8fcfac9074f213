#pragma once

#include "OllamaExchange.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The JSON bodies and answers of the model server's API, and the error mapping every client shares.
namespace OllamaWire {

// {"model":…,"prompt":…,"stream":false,"format":"json"}, compact.
QByteArray generateRequestBody(const QString &model, const QString &prompt);
// {"model":…,"prompt":…}, compact.
QByteArray embeddingsRequestBody(const QString &model, const QString &prompt);

// The "response" text of a generate answer; nothing when the envelope does not decode or carries no text.
std::optional<QString> generatedText(const QByteArray &body);
// The model names of an api/tags answer, in order; nothing when it does not decode.
std::optional<QStringList> tagNames(const QByteArray &body);
// The "embedding" array of an embeddings answer; nothing when it does not decode.
std::optional<QList<double>> embedding(const QByteArray &body);

// A JSON string literal with its quotes, escaped so that any text survives the trip.
void appendJsonString(QByteArray &out, const QString &text);

// Throws the error for a time-out or a failed transport; does nothing for an answered exchange.
void throwForTransportFailure(const OllamaExchange::Outcome &outcome);
// "HTTP status <n>".
QString statusDetail(int status);
// The body as UTF-8 text; empty when it is not valid UTF-8.
QString bodyText(const QByteArray &body);

} // namespace OllamaWire
