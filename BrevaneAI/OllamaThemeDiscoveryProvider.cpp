/*
 * Turns transcript texts into new theme candidates with one generate request. discoverThemes
 * samples the texts, builds the prompt and posts it; the text of the reply then goes to
 * resolveCandidates, which has decodeThemes check its shape before it drops duplicates and applies
 * the limit. A failed transport or a status other than 200 fails the future, while an answer that
 * does not decode gives an empty list. The steps are static and share no state, so the wording of
 * the prompt and the keys the decoder reads have to be kept in step by hand.
 */
#include "OllamaThemeDiscoveryProvider.h"

#include "OllamaCodeSuggestionError.h"
#include "OllamaCodeSuggestionProvider.h"
#include "OllamaFuture.h"
#include "OllamaServer.h"
#include "OllamaWire.h"
#include "PromptText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace {

// One theme as the model wrote it, not yet trimmed or checked for duplicates.
struct ThemePayload
{
    QString name;
    QString definition;
    QString quote;
};

// The whole answer or nothing: a theme without a name or with a value of the wrong kind spoils every theme,
// since the model evidently did not follow the requested shape.
std::optional<QList<ThemePayload>> decodeThemes(const QString &json)
{
    // Malformed text parses to a null document, so the object test below turns away both broken
    // JSON and a top-level array.
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8());
    if (!document.isObject())
        return std::nullopt;
    const QJsonValue themes = document.object().value(QLatin1String("themes"));
    if (!themes.isArray())
        return std::nullopt;
    QList<ThemePayload> decoded;
    for (const QJsonValue &value : themes.toArray()) {
        if (!value.isObject())
            return std::nullopt;
        const QJsonObject theme = value.toObject();
        const QJsonValue name = theme.value(QLatin1String("name"));
        const QJsonValue definition = theme.value(QLatin1String("definition"));
        const QJsonValue quote = theme.value(QLatin1String("quote"));
        // A missing name or definition reads as undefined and fails isString. The quote is
        // optional: absent or null becomes an empty string below, but a number there still rejects
        // the whole answer.
        if (!name.isString() || !definition.isString() || !(quote.isString() || quote.isNull() || quote.isUndefined()))
            return std::nullopt;
        decoded.append({ name.toString(), definition.toString(), quote.toString() });
    }
    return decoded;
}

} // namespace

OllamaThemeDiscoveryProvider::OllamaThemeDiscoveryProvider(const QString &model, const QUrl &baseUrl)
    : m_model(model)
    , m_baseUrl(baseUrl)
{ }

OllamaThemeDiscoveryProvider OllamaThemeDiscoveryProvider::withRequestTimeout(std::chrono::milliseconds timeout) const
{
    // The changed time-out lives only in the copy; the provider this is called on keeps its own.
    OllamaThemeDiscoveryProvider provider = *this;
    provider.m_requestTimeout = timeout;
    return provider;
}

QFuture<QList<ThemeCandidate>> OllamaThemeDiscoveryProvider::discoverThemes(const QStringList &segmentTexts,
                                                                            const QList<Code> &existingCodes,
                                                                            int maxThemes) const
{
    // Sampling comes first because blank texts vanish in it: a list of nothing but spaces ends
    // here without a request.
    const QStringList sample = sampleSegments(segmentTexts);
    if (sample.isEmpty())
        return OllamaFuture::ready(QList<ThemeCandidate>());

    const QUrl url = OllamaServer::endpointUrl(m_baseUrl, QStringLiteral("api/generate"));
    const QByteArray body = OllamaWire::generateRequestBody(m_model, buildPrompt(sample, existingCodes, maxThemes));
    const std::chrono::milliseconds timeout = m_requestTimeout;
    // The first lambda may capture locals by reference because resolve calls it before returning.
    // The second runs when the answer arrives, so it holds copies and does not use this provider,
    // which may be gone by then.
    return OllamaFuture::resolve<QList<ThemeCandidate>>(
        [&](OllamaExchange::Handler handler) { return OllamaExchange::post(url, body, timeout, std::move(handler)); },
        [existingCodes, maxThemes](const OllamaExchange::Outcome &outcome) {
            // Must come before the status test: a time-out or failed transport leaves the status
            // at -1 and would otherwise be reported as an invalid response. What is thrown here
            // becomes the future's exception.
            OllamaWire::throwForTransportFailure(outcome);
            if (outcome.status != 200)
                throw OllamaCodeSuggestionError::invalidResponse(OllamaWire::statusDetail(outcome.status));
            // A 200 answer without usable text counts as no themes found, not as a failure.
            const std::optional<QString> answer = OllamaWire::generatedText(outcome.body);
            if (!answer)
                return QList<ThemeCandidate>();
            return resolveCandidates(*answer, existingCodes, maxThemes);
        });
}

QStringList OllamaThemeDiscoveryProvider::sampleSegments(const QStringList &segmentTexts)
{
    // Blank texts are dropped before the step is computed, so they take up no places in the
    // sample.
    QStringList texts;
    for (const QString &text : segmentTexts) {
        const QString trimmed = text.trimmed();
        if (!trimmed.isEmpty())
            texts.append(trimmed);
    }
    QStringList sample;
    if (texts.size() <= sampleLimit) {
        sample = texts;
    } else {
        // Spread over the whole project rather than its first interview.
        const double step = double(texts.size()) / double(sampleLimit);
        // 100 texts give a step of 2.5 and the positions 0, 2, 5, 7 and so on up to 97. The step
        // is above 1 here, so no text is picked twice, and the last position stays below the size.
        for (qsizetype i = 0; i < sampleLimit; ++i)
            sample.append(texts[static_cast<qsizetype>(double(i) * step)]);
    }
    // Cutting after sampling means that at most sampleLimit texts have to be measured.
    for (QString &text : sample)
        text = PromptText::cut(text, excerptCharacterLimit, QStringLiteral("\u2026"));
    return sample;
}

QString OllamaThemeDiscoveryProvider::buildPrompt(const QStringList &sample, const QList<Code> &existingCodes,
                                                  int maxThemes)
{
    QStringList excerptLines;
    for (qsizetype i = 0; i < sample.size(); ++i)
        excerptLines.append(QString::number(i + 1) + QStringLiteral(". ") + sample[i]);
    QStringList codeLines;
    for (const Code &code : existingCodes)
        codeLines.append(QStringLiteral("- ") + code.name);
    // The placeholder keeps the section from standing empty when the codebook has no codes.
    const QString codes = codeLines.isEmpty() ? QStringLiteral("(none yet)") : codeLines.join(QLatin1Char('\n'));

    // The keys in the closing shape are the ones decodeThemes reads. Renaming "themes", "name" or
    // "definition" on one side only makes every answer fail to decode; renaming "quote" merely
    // loses the quotes.
    return QStringLiteral("You are assisting inductive qualitative analysis. Below are numbered excerpts from an "
                          "interview transcript, and a list of codes the researcher already has.\n\n"
                          "Your task: propose up to ")
        + QString::number(maxThemes)
        + QStringLiteral(" NEW recurring themes present in the excerpts. Do NOT repeat or trivially rephrase any "
                         "existing code. Each theme needs a short name (2-5 words), a one-to-two sentence "
                         "definition a researcher could apply consistently, and one short quote from the excerpts "
                         "that illustrates it.\n\nExisting codes (do not duplicate):\n")
        + codes + QStringLiteral("\n\nTranscript excerpts:\n") + excerptLines.join(QLatin1Char('\n'))
        + QStringLiteral("\n\nRespond with ONLY a JSON object of this exact shape, no other text:\n"
                         "{\"themes\": [{\"name\": \"<short name>\", \"definition\": \"<1-2 sentences>\", "
                         "\"quote\": \"<short supporting quote>\"}]}");
}

QList<ThemeCandidate> OllamaThemeDiscoveryProvider::resolveCandidates(const QString &modelResponseJson,
                                                                      const QList<Code> &existingCodes, int maxThemes)
{
    const std::optional<QList<ThemePayload>> themes = decodeThemes(modelResponseJson);
    // The limit is compared only after an append, when the size is at least 1, so a limit of 0
    // would never match and would let every theme through without this test.
    if (!themes || maxThemes < 1)
        return {};
    // Existing and proposed names pass through the same normalisation, so they are compared in one
    // form while candidates keep the model's spelling.
    QSet<QString> existingNames;
    for (const Code &code : existingCodes)
        existingNames.insert(OllamaCodeSuggestionProvider::normalizeCodeName(code.name));
    QSet<QString> keptNames;

    QList<ThemeCandidate> candidates;
    for (const ThemePayload &theme : *themes) {
        const QString name = theme.name.trimmed();
        const QString definition = theme.definition.trimmed();
        // A blank value skips just this theme, unlike a value of the wrong kind, which has already
        // rejected the whole answer.
        if (name.isEmpty() || definition.isEmpty())
            continue;
        const QString normalised = OllamaCodeSuggestionProvider::normalizeCodeName(name);
        // A name can be non-blank and still normalise to nothing, which leaves nothing to compare.
        // When two proposed names normalise alike, the first one wins.
        if (normalised.isEmpty() || existingNames.contains(normalised) || keptNames.contains(normalised))
            continue;
        keptNames.insert(normalised);
        // The identifier is new on each call, so resolving the same answer twice gives candidates
        // with different identifiers.
        candidates.append({ QUuid::createUuid(), name, definition, theme.quote.trimmed() });
        // Only kept themes count towards the limit: with a limit of 2, the answer A, A, B, C
        // yields A and B.
        if (candidates.size() == maxThemes)
            break;
    }
    return candidates;
}
