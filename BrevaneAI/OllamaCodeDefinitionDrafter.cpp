/*
 * Asks an Ollama server to define a code in one or two sentences and extracts the definition from
 * its reply. draftDefinition() builds the prompt, posts it and returns a future. A transport
 * failure or a status other than 200 becomes an exception, while a reply without a usable
 * definition becomes an empty optional. resolveDefinition() parses the answer after
 * stripCodeFence() has removed a Markdown fence around it.
 */
#include "OllamaCodeDefinitionDrafter.h"

#include "OllamaCodeSuggestionError.h"
#include "OllamaFuture.h"
#include "OllamaServer.h"
#include "OllamaWire.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

constexpr qsizetype maximumExampleQuotes = 6;

} // namespace

OllamaCodeDefinitionDrafter::OllamaCodeDefinitionDrafter(const QString &model, const QUrl &baseUrl)
    : m_model(model)
    , m_baseUrl(baseUrl)
{ }

// Changes a copy, so this drafter keeps its own timeout.
OllamaCodeDefinitionDrafter OllamaCodeDefinitionDrafter::withRequestTimeout(std::chrono::milliseconds timeout) const
{
    OllamaCodeDefinitionDrafter drafter = *this;
    drafter.m_requestTimeout = timeout;
    return drafter;
}

QFuture<std::optional<QString>> OllamaCodeDefinitionDrafter::draftDefinition(const QString &codeName,
                                                                             const QStringList &exampleQuotes) const
{
    const QUrl url = OllamaServer::endpointUrl(m_baseUrl, QStringLiteral("api/generate"));
    const QByteArray body = OllamaWire::generateRequestBody(m_model, buildPrompt(codeName, exampleQuotes));
    const std::chrono::milliseconds timeout = m_requestTimeout;
    // The first lambda refers to locals and may run only before this method returns. The second
    // captures nothing, so it does not depend on the drafter still existing when the reply
    // arrives.
    return OllamaFuture::resolve<std::optional<QString>>(
        [&](OllamaExchange::Handler handler) { return OllamaExchange::post(url, body, timeout, std::move(handler)); },
        [](const OllamaExchange::Outcome &outcome) -> std::optional<QString> {
            OllamaWire::throwForTransportFailure(outcome);
            if (outcome.status != 200)
                throw OllamaCodeSuggestionError::invalidResponse(OllamaWire::statusDetail(outcome.status));
            const std::optional<QString> answer = OllamaWire::generatedText(outcome.body);
            if (!answer)
                return std::nullopt;
            return resolveDefinition(*answer);
        });
}

QString OllamaCodeDefinitionDrafter::buildPrompt(const QString &codeName, const QStringList &exampleQuotes)
{
    QStringList exampleLines;
    for (const QString &quote : exampleQuotes) {
        const QString trimmed = quote.trimmed();
        if (trimmed.isEmpty())
            continue;
        exampleLines.append(QStringLiteral("- \"") + trimmed + QLatin1Char('"'));
        // Counts the lines kept, not the quotes seen: of eight quotes with two blank ones, the
        // other six all get in.
        if (exampleLines.size() == maximumExampleQuotes)
            break;
    }
    const QString examples = exampleLines.isEmpty()
        ? QStringLiteral("No example quotes are available yet \u2014 write the definition from the code name alone.")
        : QStringLiteral("Example transcript quotes already coded with this code:\n")
            + exampleLines.join(QLatin1Char('\n'));

    // The "definition" key requested at the end of the prompt is the one resolveDefinition() looks
    // up, so the two must change together.
    return QStringLiteral("You are assisting qualitative data analysis. Write a clear, academic-style codebook "
                          "definition for the code named \"")
        + codeName
        + QStringLiteral("\". The definition must be one to two sentences a researcher could apply consistently "
                         "\u2014 describe what a transcript segment must express to belong to this code. Do not "
                         "restate the code name as the whole definition, and do not add examples or "
                         "commentary.\n\n")
        + examples
        + QStringLiteral("\n\nRespond with ONLY a JSON object of this exact shape, no other text:\n"
                         "{\"definition\": \"<one to two sentences>\"}");
}

QString OllamaCodeDefinitionDrafter::stripCodeFence(const QString &text)
{
    const QString fence = QStringLiteral("```");
    QString rest = text.trimmed();
    if (!rest.startsWith(fence))
        return rest;
    const qsizetype lineFeed = rest.indexOf(QLatin1Char('\n'));
    // Drops the whole first line, and with it a language tag such as "json" after the backticks.
    // Without a line feed only the three backticks go.
    rest = lineFeed >= 0 ? rest.mid(lineFeed + 1) : rest.mid(fence.size());
    // The last fence is taken as the closing one, so backticks inside the answer do not cut it
    // short; if there is none, the rest is kept.
    const qsizetype closing = rest.lastIndexOf(fence);
    if (closing >= 0)
        rest.truncate(closing);
    return rest.trimmed();
}

std::optional<QString> OllamaCodeDefinitionDrafter::resolveDefinition(const QString &modelResponseJson)
{
    // Text that is not valid JSON gives a null document, which fails the object test below.
    const QJsonDocument document = QJsonDocument::fromJson(stripCodeFence(modelResponseJson).toUtf8());
    if (!document.isObject())
        return std::nullopt;
    const QJsonValue definition = document.object().value(QLatin1String("definition"));
    if (!definition.isString())
        return std::nullopt;
    const QString trimmed = definition.toString().trimmed();
    // A definition of white space only counts as none, so a returned text is never empty.
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}
