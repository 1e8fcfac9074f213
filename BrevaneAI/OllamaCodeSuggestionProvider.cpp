/*
 * Asks the local model to choose one code for a passage and turns its reply into a suggestion.
 * suggestCode numbers the codes in the prompt, posts it and hands the reply to resolveSuggestion
 * with a copy of the same list, since a number in the reply means a position in that list. A reply
 * that cannot be read or matched gives nothing, while a status other than 200 throws. The probe is
 * separate and needs no provider object; it turns a bad status into nothing instead of an error.
 */
#include "OllamaCodeSuggestionProvider.h"

#include "OllamaCodeSuggestionError.h"
#include "OllamaFuture.h"
#include "OllamaServer.h"
#include "OllamaWire.h"

#include <BrevaneModel/GraphemeText.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QVariant>

#include <cmath>
#include <limits>

namespace {

// The model's answer, each member read on its own: one of an unexpected type counts as absent instead of
// spoiling the rest.
struct SuggestionPayload
{
    // Position in the prompt's list, counted from 1. Empty means no usable number, so the name is
    // tried; 0 means the model declined, and the name is not tried.
    std::optional<qint64> choice;
    std::optional<QString> code;
    // The prompt does not ask for this, so it is often absent; resolveSuggestion then assumes 0.5.
    std::optional<double> confidence;
    std::optional<QString> rationale;
};

// Accepts a number or a string that holds one, so 3, 3.7 and " 3 " all give 3. Empty and 0 are
// different results: the first lets the caller fall back to the code's name, the second ends the
// search.
std::optional<qint64> readChoice(const QJsonValue &value)
{
    if (value.isDouble()) {
        // Qt keeps integral literals as integers; anything else is a number to truncate toward zero.
        if (value.toVariant().typeId() == QMetaType::LongLong)
            return value.toInteger();
        const double number = std::trunc(value.toDouble());
        // A choice beyond every list (1e300) is no position at all: it picks nothing, like 0.
        if (!(number >= -9.2e18 && number <= 9.2e18))
            return 0;
        // The bounds above lie just inside the range of qint64, about 9.223e18 either way.
        // Converting a double beyond that range would be undefined behaviour.
        return static_cast<qint64>(number);
    }
    if (value.isString()) {
        const QString text = value.toString().trimmed();
        if (text.isEmpty())
            return std::nullopt;
        bool ok = false;
        // The whole string must be an integer: "2." or "two" fails and counts as absent, which
        // leaves the decision to the name.
        const qint64 number = text.toLongLong(&ok, 10);
        return ok ? std::optional<qint64>(number) : std::nullopt;
    }
    return std::nullopt;
}

// Nothing is returned only when the text is not a JSON object. An empty object gives a payload
// with no member set, which resolveSuggestion then turns down.
std::optional<SuggestionPayload> decodePayload(const QString &json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8());
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    SuggestionPayload payload;
    payload.choice = readChoice(object.value(QLatin1String("choice")));
    if (const QJsonValue code = object.value(QLatin1String("code")); code.isString())
        payload.code = code.toString();
    if (const QJsonValue confidence = object.value(QLatin1String("confidence")); confidence.isDouble())
        payload.confidence = confidence.toDouble();
    if (const QJsonValue rationale = object.value(QLatin1String("rationale")); rationale.isString())
        payload.rationale = rationale.toString();
    return payload;
}

// Whether the text is `opening`, something, `closing`, each mark a character of its own: a quotation mark
// carrying a combining accent is a different character and encloses nothing.
bool isEnclosedBy(const QString &text, QChar opening, QChar closing)
{
    // The length test comes first because front() and back() need a non-empty string, and because
    // a lone quotation mark would otherwise serve as both opening and closing mark.
    if (text.size() < 2 || text.front() != opening || text.back() != closing)
        return false;
    // Only the opening mark needs this test: the closing one is the last unit of the text, so no
    // accent can follow it.
    return GraphemeText::isBoundary(text, 1);
}

QString collapseWhiteSpace(const QString &text)
{
    QString collapsed;
    collapsed.reserve(text.size());
    bool pendingSpace = false;
    for (const QChar character : text) {
        if (character.isSpace()) {
            // A space is only noted here and written when the next visible character arrives.
            // White space at either end therefore vanishes: "  a \n b " becomes "a b".
            pendingSpace = !collapsed.isEmpty();
            continue;
        }
        if (pendingSpace)
            collapsed.append(QLatin1Char(' '));
        pendingSpace = false;
        collapsed.append(character);
    }
    return collapsed;
}

} // namespace

OllamaCodeSuggestionProvider::OllamaCodeSuggestionProvider(const QString &model, const QUrl &baseUrl)
    : m_model(model)
    , m_baseUrl(baseUrl)
{ }

OllamaCodeSuggestionProvider OllamaCodeSuggestionProvider::withRequestTimeout(std::chrono::milliseconds timeout) const
{
    // Works on a copy, so the provider it is called on keeps its own time-out.
    OllamaCodeSuggestionProvider provider = *this;
    provider.m_requestTimeout = timeout;
    return provider;
}

QFuture<std::optional<OllamaEnvironment>>
OllamaCodeSuggestionProvider::probeEnvironment(const QUrl &baseUrl, std::chrono::milliseconds timeout)
{
    const QUrl url = OllamaServer::endpointUrl(baseUrl, QStringLiteral("api/tags"));
    return OllamaFuture::resolve<std::optional<OllamaEnvironment>>(
        [&](OllamaExchange::Handler handler) { return OllamaExchange::get(url, timeout, std::move(handler)); },
        [](const OllamaExchange::Outcome &outcome) -> std::optional<OllamaEnvironment> {
            // A probe only asks whether a usable server is there: every failure simply means none is.
            if (outcome.kind != OllamaExchange::Outcome::Kind::Answered || outcome.status != 200)
                return std::nullopt;
            const std::optional<QStringList> names = OllamaWire::tagNames(outcome.body);
            if (!names)
                return std::nullopt;
            // An empty list of names passes the check above, so a server without models still
            // counts as found.
            return OllamaEnvironment(*names);
        });
}

QFuture<std::optional<CodeSuggestion>>
OllamaCodeSuggestionProvider::suggestCode(const QString &segmentText, const QList<Code> &availableCodes) const
{
    if (availableCodes.isEmpty())
        return OllamaFuture::ready<std::optional<CodeSuggestion>>(std::nullopt);

    const QUrl url = OllamaServer::endpointUrl(m_baseUrl, QStringLiteral("api/generate"));
    const QByteArray body = OllamaWire::generateRequestBody(m_model, buildPrompt(segmentText, availableCodes));
    const std::chrono::milliseconds timeout = m_requestTimeout;
    // The first lambda borrows this function's locals by reference, so it has to run before
    // suggestCode returns. The second handles an answer that may come much later, when the
    // provider may be gone, and so holds its own copies of the model name and the codes.
    return OllamaFuture::resolve<std::optional<CodeSuggestion>>(
        [&](OllamaExchange::Handler handler) { return OllamaExchange::post(url, body, timeout, std::move(handler)); },
        [model = m_model, availableCodes](const OllamaExchange::Outcome &outcome) -> std::optional<CodeSuggestion> {
            // Comes before the status check, which means something only once the server has
            // answered.
            OllamaWire::throwForTransportFailure(outcome);
            if (outcome.status != 200) {
                // The server's 404 names the model it lacks: tell the researcher how to install it.
                if (outcome.status == 404
                    && OllamaWire::bodyText(outcome.body).contains(QLatin1String("model"), Qt::CaseInsensitive)) {
                    // One arg call fills both %1 places, the name in the sentence and the one in
                    // the command.
                    throw OllamaCodeSuggestionError::invalidResponse(
                        QStringLiteral("The selected local model '%1' is unavailable. Install it with `ollama pull "
                                       "%1`, then retry.")
                            .arg(model));
                }
                // A 404 whose body does not mention a model ends here too, with the general status
                // text.
                throw OllamaCodeSuggestionError::invalidResponse(OllamaWire::statusDetail(outcome.status));
            }
            const std::optional<QString> answer = OllamaWire::generatedText(outcome.body);
            if (!answer)
                return std::nullopt;
            return resolveSuggestion(*answer, availableCodes);
        });
}

QString OllamaCodeSuggestionProvider::buildPrompt(const QString &segmentText, const QList<Code> &availableCodes)
{
    QStringList codeLines;
    codeLines.reserve(availableCodes.size());
    for (qsizetype i = 0; i < availableCodes.size(); ++i) {
        const Code &code = availableCodes[i];
        // Numbering starts at 1 because the prompt reserves 0 for "no code". A second code named
        // Trust gives "2. Trust", or "2. Trust: Relying on staff" when it has a definition that is
        // not blank. resolveSuggestion undoes this numbering, so the two must change together.
        QString line = QString::number(i + 1) + QStringLiteral(". ") + code.name;
        const QString definition = code.definition.trimmed();
        if (!definition.isEmpty())
            line += QStringLiteral(": ") + definition;
        codeLines.append(line);
    }
    return QStringLiteral("You are helping a researcher code an interview transcript (qualitative analysis).\n\n"
                          "Codes:\n")
        + codeLines.join(QLatin1Char('\n')) + QStringLiteral("\n\nPassage to code: \"") + segmentText
        + QStringLiteral("\"\n\nWhich code best describes what the passage is about? Short passages are often "
                         "part of a longer answer; judge by topic, not by whether the passage is a complete "
                         "sentence. Answer 0 only if the passage is a question from the interviewer, small "
                         "talk, or clearly unrelated to every code.\n\nRespond with ONLY a JSON object: "
                         "{\"choice\": <number of the code, or 0>, \"rationale\": \"<one short sentence>\"}");
}

std::optional<CodeSuggestion> OllamaCodeSuggestionProvider::resolveSuggestion(const QString &modelResponseJson,
                                                                              const QList<Code> &availableCodes)
{
    const std::optional<SuggestionPayload> payload = decodePayload(modelResponseJson);
    if (!payload)
        return std::nullopt;
    // A missing confidence becomes 0.5, and values outside the range are pulled to its ends: 1.7
    // gives 1.0 and -0.2 gives 0.0.
    const double confidence = std::clamp(payload->confidence.value_or(0.5), 0.0, 1.0);
    const QString rationale = payload->rationale.value_or(QString());

    const Code *picked = nullptr;
    if (payload->choice) {
        // A number, when given, alone decides; the name is not consulted.
        const qint64 choice = *payload->choice;
        // Both a refusal (0) and a number past the list end here. With five codes, 1 to 5 are
        // accepted.
        if (choice < 1 || choice > availableCodes.size())
            return std::nullopt;
        // Back from the prompt's count to the list's index: choice 3 is element 2. The pointer
        // leads into the caller's list, which outlives it, as the id is copied on return.
        picked = &availableCodes[static_cast<qsizetype>(choice - 1)];
    } else {
        if (!payload->code)
            return std::nullopt;
        const QString wanted = normalizeCodeName(*payload->code);
        // A name made only of white space or a pair of quotes is empty by now; without this check
        // it would match a code whose own name is blank.
        if (wanted.isEmpty())
            return std::nullopt;
        // The loop goes on after a match, since only a full pass shows that no second code has the
        // same normalised name.
        for (const Code &code : availableCodes) {
            if (normalizeCodeName(code.name) != wanted)
                continue;
            if (picked)
                return std::nullopt; // two codes answer to the name: the model's meaning is unclear
            picked = &code;
        }
        if (!picked)
            return std::nullopt;
    }
    return CodeSuggestion { picked->id, confidence, rationale };
}

QString OllamaCodeSuggestionProvider::normalizeCodeName(const QString &name)
{
    static const std::pair<QChar, QChar> quotePairs[] = {
        { QChar(u'"'), QChar(u'"') },
        { QChar(u'\u201C'), QChar(u'\u201D') },
        { QChar(u'\''), QChar(u'\'') },
        { QChar(u'\u2018'), QChar(u'\u2019') },
    };
    QString text = name.trimmed();
    // One pair of each kind at most, in this order: names the model quotes come back without their quotes.
    for (const auto &[opening, closing] : quotePairs) {
        // Each kind is tried once, so nesting order matters: "'Trust'" loses both pairs, but in
        // '"Trust"' the double quotes are tried while still inside the single ones, and so they
        // stay.
        if (isEnclosedBy(text, opening, closing))
            text = text.mid(1, text.size() - 2).trimmed();
    }
    // Case and spacing no longer count after this: “Staff   Trust” and staff trust both become
    // "staff trust".
    return collapseWhiteSpace(text.toLower());
}
