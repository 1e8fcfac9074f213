/*
 * Decides how a semantic search is carried out and provides the text and number helpers for it.
 * search prefers an installed embedding model, falls back on screening by the chat model, and
 * leaves the requests themselves to SemanticSearchRun. The static helpers sample positions, write
 * the screening prompt, read its answer and form hashes and keys. They share no state, but
 * buildScreeningPrompt and parseRelevantIndices depend on each other: the numbers one writes are
 * the numbers the other accepts.
 */
#include "SemanticSearchProvider.h"

#include "OllamaFuture.h"
#include "PromptText.h"
#include "SemanticSearchRun.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVariant>

#include <cmath>

SemanticSearchProvider::SemanticSearchProvider(const QString &chatModel, const QUrl &baseUrl)
    : m_chatModel(chatModel)
    , m_baseUrl(baseUrl)
{ }

SemanticSearchProvider SemanticSearchProvider::withRequestTimeouts(std::chrono::milliseconds embedding,
                                                                   std::chrono::milliseconds screening) const
{
    // Works on a copy, so searches started from the original provider keep their time-outs.
    SemanticSearchProvider provider = *this;
    provider.m_embeddingRequestTimeout = embedding;
    provider.m_screeningRequestTimeout = screening;
    return provider;
}

QFuture<SemanticSearchResponse> SemanticSearchProvider::search(const QString &query, const QList<Segment> &segments,
                                                               const QStringList &installedModels,
                                                               const QString &cacheFilePath,
                                                               ProgressHandler onProgress) const
{
    const QString trimmedQuery = query.trimmed();
    // Chosen before the early return because even an empty answer names the strategy that would
    // have been used.
    const std::optional<QString> model = embeddingModel(installedModels);
    if (trimmedQuery.isEmpty() || segments.isEmpty()) {
        // Nothing to rank: answer with the way a search would have gone, without touching server or cache.
        const SemanticSearchStrategy strategy = model
            ? SemanticSearchStrategy::embedding(*model)
            : SemanticSearchStrategy::llmScreening(m_chatModel, 0, static_cast<int>(segments.size()));
        return OllamaFuture::ready(SemanticSearchResponse { {}, strategy });
    }
    const SemanticSearchRun::Settings settings { m_chatModel, m_baseUrl, m_embeddingRequestTimeout,
                                                 m_screeningRequestTimeout };
    if (model) {
        // Only this way receives the cache path; screening works without one.
        return SemanticSearchRun::startEmbeddingSearch(settings, trimmedQuery, segments, *model, cacheFilePath,
                                                       std::move(onProgress));
    }
    return SemanticSearchRun::startScreening(settings, trimmedQuery, segments, std::move(onProgress));
}

std::optional<QString> SemanticSearchProvider::embeddingModel(const QStringList &installedModels)
{
    // Lower case serves the comparison only; the name is returned as the server listed it. Among
    // several matches the first in the list wins.
    const auto firstWhere = [&](auto matches) -> std::optional<QString> {
        for (const QString &name : installedModels) {
            if (matches(name.toLower()))
                return name;
        }
        return std::nullopt;
    };
    // The order of the passes sets the preference, not the order of the list: "bge-m3",
    // "mxbai-embed-large", "nomic-embed-text" gives the last one.
    if (auto nomic = firstWhere([](const QString &name) { return name.contains(QLatin1String("nomic-embed")); }))
        return nomic;
    if (auto mxbai = firstWhere([](const QString &name) { return name.contains(QLatin1String("mxbai-embed")); }))
        return mxbai;
    // This loose test also matches both families above, so running it earlier would undo their
    // preference.
    return firstWhere([](const QString &name) {
        return name.contains(QLatin1String("embed")) || name.contains(QLatin1String("bge"));
    });
}

QList<int> SemanticSearchProvider::strideSampleIndices(int total, int cap)
{
    QList<int> positions;
    if (total <= 0 || cap <= 0)
        return positions;
    // With room for everything, each position is taken once, in order.
    if (cap >= total) {
        positions.reserve(total);
        for (int i = 0; i < total; ++i)
            positions.append(i);
        return positions;
    }
    // For a total of 10 and a cap of 4 the step is 2.5, which gives the positions 0, 2, 5 and 7.
    const double step = double(total) / double(cap);
    positions.reserve(cap);
    for (int i = 0; i < cap; ++i) {
        // The upper bound keeps a rounded product from pointing past the last element.
        const int candidate = std::min(static_cast<int>(double(i) * step), total - 1);
        // Candidates never decrease, so comparing with the last one is enough to keep the
        // positions distinct.
        if (positions.isEmpty() || positions.last() != candidate)
            positions.append(candidate);
    }
    return positions;
}

QString SemanticSearchProvider::buildScreeningPrompt(const QString &query, const QList<Segment> &segments)
{
    QStringList lines;
    lines.reserve(segments.size());
    for (qsizetype i = 0; i < segments.size(); ++i) {
        // Numbers count from 1 within this batch, not within the whole project, so number n in the
        // answer stands for segments[n - 1].
        lines.append(QString::number(i + 1) + QStringLiteral(". ")
                     + PromptText::cut(segments[i].text.trimmed(), llmCharactersPerSegment, QStringLiteral("\u2026")));
    }
    return QStringLiteral("You are assisting qualitative data analysis. A researcher is searching for transcript "
                          "segments that relate to a topic \u2014 by MEANING, not just exact words.\n\n"
                          "Search topic: \"")
        + query
        + QStringLiteral("\"\n\nBelow are numbered transcript segments. Return the numbers of the segments that "
                         "are semantically relevant to the search topic. Judge by meaning: a segment about "
                         "struggling to pay bills is relevant to \"economic pressure\" even if it never uses "
                         "those words. Include a number only if the segment genuinely relates; return an empty "
                         "list if none do.\n\nSegments:\n")
        + lines.join(QLatin1Char('\n'))
        + QStringLiteral("\n\nRespond with ONLY a JSON object of this exact shape, no other text:\n"
                         "{\"relevant\": [<segment numbers that are relevant>]}");
}

QList<int> SemanticSearchProvider::parseRelevantIndices(const QString &modelResponseJson, int batchSize)
{
    // Every unusable answer ends as an empty list, which a caller cannot tell from a model that
    // found nothing relevant.
    const QJsonDocument document = QJsonDocument::fromJson(modelResponseJson.toUtf8());
    if (!document.isObject())
        return {};
    const QJsonValue relevant = document.object().value(QLatin1String("relevant"));
    if (!relevant.isArray())
        return {};
    QList<qint64> numbers;
    for (const QJsonValue &value : relevant.toArray()) {
        // One value that is not a number discards the whole answer: [1, "2"] gives an empty list,
        // not 1.
        if (!value.isDouble())
            return {};
        const double number = value.toDouble();
        // A number counts as whole when Qt stores it as an integer or when it has no fraction, so
        // 3.0 passes and 2.5 discards the answer. The bound lies below 2^53, about 9.007e15, up to
        // which a double holds every integer exactly, and keeps the cast below within range.
        const bool integral = value.toVariant().typeId() == QMetaType::LongLong
            || (std::trunc(number) == number && std::abs(number) < 9.0e15);
        if (!integral)
            return {};
        // A stored integer is read directly, since going through double could round a very large
        // one.
        numbers.append(value.toVariant().typeId() == QMetaType::LongLong ? value.toInteger()
                                                                         : static_cast<qint64>(number));
    }
    QList<int> kept;
    for (const qint64 number : numbers) {
        // The range is tested on the 64-bit value before narrowing; otherwise 4294967297 could
        // turn into 1. With a batch of 3, the answer 3, 0, 7, 3, 1 becomes 3, 1: still counted
        // from 1, in the model's order and without repeats.
        if (number >= 1 && number <= batchSize && !kept.contains(static_cast<int>(number)))
            kept.append(static_cast<int>(number));
    }
    return kept;
}

QString SemanticSearchProvider::textHash(const QString &text)
{
    // The text is hashed as it stands, without trimming, so a change in spacing alone gives
    // another hash. The result is 64 lower-case hex digits.
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString SemanticSearchProvider::segmentKey(const QUuid &segmentId)
{
    // QUuid writes lower-case digits, so a key formed elsewhere without toUpper would not match
    // this one in a case-sensitive comparison.
    return segmentId.toString(QUuid::WithoutBraces).toUpper();
}
