/*
 * Asks the local model to draft candidate findings from selected evidence excerpts and keeps only
 * drafts that cite excerpts it was shown. synthesizeFindings checks the material, builds and posts
 * the prompt, then passes the reply through decodePayload and resolveCandidates. selectExcerpts
 * runs twice, once for the prompt and once for the set of ids that may be cited, so it must make
 * the same choice each time for the same input. When no draft survives, the result is the model's
 * own explanation if it gave one, else that there are no trustworthy candidates.
 */
#include "OllamaEvidenceSynthesisProvider.h"

#include "OllamaCodeSuggestionError.h"
#include "OllamaCodeSuggestionProvider.h"
#include "OllamaFuture.h"
#include "OllamaServer.h"
#include "OllamaWire.h"
#include "PromptText.h"

#include <BrevaneModel/FindingEvidence.h>

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace {

const QString truncationMark = QStringLiteral("\u2026 [truncated]");

void sortByRole(QList<OllamaEvidenceSynthesisProvider::EvidenceExcerpt> &excerpts)
{
    // The sort must be stable: excerpts of equal priority keep their order, which keeps the
    // selection repeatable and preserves the order of the rounds in selectExcerpts.
    std::stable_sort(excerpts.begin(), excerpts.end(), [](const auto &left, const auto &right) {
        // Counter-evidence first: a synthesis that hides complications is worse than none.
        return readingPriority(left.role) < readingPriority(right.role);
    });
}

struct EvidencePayload
{
    // Both members are the model's raw text; resolveCandidates checks them against the ids shown
    // and the two known roles.
    QString id;
    QString role;
};

struct CandidatePayload
{
    QString claim;
    QList<EvidencePayload> evidence;
    QString uncertainty;
};

struct SynthesisPayload
{
    QList<CandidatePayload> candidates;
    QString insufficientMaterial;
};

// A missing key reads as undefined, so a string, null and no key at all pass, while a number,
// array or object fails.
bool isOptionalString(const QJsonValue &value)
{
    return value.isString() || value.isNull() || value.isUndefined();
}

// The whole answer or nothing: a required key missing or a value of the wrong kind anywhere spoils every
// candidate, since the model evidently did not follow the requested shape.
std::optional<SynthesisPayload> decodePayload(const QString &json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8());
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue candidates = object.value(QLatin1String("candidates"));
    const QJsonValue insufficient = object.value(QLatin1String("insufficient_material"));
    if (!candidates.isArray() || !isOptionalString(insufficient))
        return std::nullopt;

    SynthesisPayload payload;
    // toString gives an empty string for null or a missing key, so both read as "no explanation".
    payload.insufficientMaterial = insufficient.toString();
    for (const QJsonValue &candidateValue : candidates.toArray()) {
        if (!candidateValue.isObject())
            return std::nullopt;
        const QJsonObject candidate = candidateValue.toObject();
        const QJsonValue claim = candidate.value(QLatin1String("claim"));
        const QJsonValue evidence = candidate.value(QLatin1String("evidence"));
        const QJsonValue uncertainty = candidate.value(QLatin1String("uncertainty"));
        if (!claim.isString() || !evidence.isArray() || !isOptionalString(uncertainty))
            return std::nullopt;
        CandidatePayload decoded { claim.toString(), {}, uncertainty.toString() };
        for (const QJsonValue &entryValue : evidence.toArray()) {
            // An entry that is no object turns into an empty one here, so the lookups below stay
            // valid; the isObject test then rejects it, and with it the whole answer.
            const QJsonObject entry = entryValue.toObject();
            const QJsonValue id = entry.value(QLatin1String("id"));
            const QJsonValue role = entry.value(QLatin1String("role"));
            if (!entryValue.isObject() || !id.isString() || !role.isString())
                return std::nullopt;
            decoded.evidence.append({ id.toString(), role.toString() });
        }
        payload.candidates.append(decoded);
    }
    return payload;
}

// Exactly 8-4-4-4-12 hexadecimal digits, either case; no braces, no padding.
std::optional<QUuid> parseCanonicalUuid(const QString &text)
{
    // 32 digits and 4 hyphens make 36 characters. The hyphens stand at indexes 8, 13, 18 and 23,
    // counted from 0. This is checked by hand because QUuid::fromString also accepts the form in
    // braces.
    if (text.size() != 36)
        return std::nullopt;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        const bool valid = (i == 8 || i == 13 || i == 18 || i == 23)
            ? unit == u'-'
            : (unit >= u'0' && unit <= u'9') || (unit >= u'a' && unit <= u'f') || (unit >= u'A' && unit <= u'F');
        if (!valid)
            return std::nullopt;
    }
    return QUuid::fromString(text);
}

} // namespace

OllamaEvidenceSynthesisProvider::OllamaEvidenceSynthesisProvider(const QString &model, const QUrl &baseUrl)
    : m_model(model)
    , m_baseUrl(baseUrl)
{ }

OllamaEvidenceSynthesisProvider
OllamaEvidenceSynthesisProvider::withRequestTimeout(std::chrono::milliseconds timeout) const
{
    OllamaEvidenceSynthesisProvider provider = *this;
    provider.m_requestTimeout = timeout;
    return provider;
}

QFuture<EvidenceSynthesisResult>
OllamaEvidenceSynthesisProvider::synthesizeFindings(const ResearchQuestionEvidenceSynthesisInput &input,
                                                    int maxCandidates) const
{
    // Too little material is a normal result, not an error: the future is ready at once and the
    // server is never contacted.
    if (!input.hasSufficientMaterial()) {
        return OllamaFuture::ready(EvidenceSynthesisResult::insufficientMaterial(
            QStringLiteral("This question needs at least 3 accepted evidence excerpts spanning its cases before "
                           "synthesis can run. Current: %1 excerpt(s) across %2 case(s).")
                .arg(input.excerpts.size())
                .arg(input.representedRecordingIDs.size())));
    }

    const QString prompt = buildPrompt(input, maxCandidates);
    // Holds only the ids of excerpts that go into the prompt. An id that belongs to the input but
    // was left out by the limit is refused just like an invented one, as the model cannot have
    // read that excerpt.
    QSet<QUuid> allowed;
    for (const EvidenceExcerpt &excerpt : selectExcerpts(input.excerpts))
        allowed.insert(excerpt.assignmentId);

    const QUrl url = OllamaServer::endpointUrl(m_baseUrl, QStringLiteral("api/generate"));
    const QByteArray body = OllamaWire::generateRequestBody(m_model, prompt);
    const std::chrono::milliseconds timeout = m_requestTimeout;
    // The first lambda uses this function's locals by reference and so has to run before the
    // function returns. The second owns what it needs, including the prompt's hash, which is
    // computed now, while the prompt still exists.
    return OllamaFuture::resolve<EvidenceSynthesisResult>(
        [&](OllamaExchange::Handler handler) { return OllamaExchange::post(url, body, timeout, std::move(handler)); },
        [model = m_model, hash = promptHash(prompt), allowed, maxCandidates](const OllamaExchange::Outcome &outcome) {
            OllamaWire::throwForTransportFailure(outcome);
            if (outcome.status != 200) {
                // The server's 404 names the model it lacks (in lower case): say how to install it.
                if (outcome.status == 404 && OllamaWire::bodyText(outcome.body).contains(QLatin1String("model"))) {
                    throw OllamaCodeSuggestionError::invalidResponse(
                        QStringLiteral("Ollama does not have model '%1'. Run `ollama pull %1` and try again.")
                            .arg(model));
                }
                throw OllamaCodeSuggestionError::invalidResponse(OllamaWire::statusDetail(outcome.status));
            }
            const std::optional<QString> answer = OllamaWire::generatedText(outcome.body);
            if (!answer)
                return EvidenceSynthesisResult::noTrustworthyCandidates();
            // Accepted drafts take precedence: when there is at least one, an explanation of
            // insufficient material in the same answer is not looked at.
            const QList<EvidenceSynthesisCandidateDraft> drafts = resolveCandidates(*answer, allowed, maxCandidates);
            if (!drafts.isEmpty())
                return EvidenceSynthesisResult::candidates(drafts, *answer, hash);
            // An empty list does not tell why it is empty: the answer may be unreadable, or its
            // candidates may all have been refused. Decoding again recovers the model's
            // explanation if the answer was readable.
            const std::optional<SynthesisPayload> payload = decodePayload(*answer);
            const QString explanation = payload ? payload->insufficientMaterial.trimmed() : QString();
            if (!explanation.isEmpty())
                return EvidenceSynthesisResult::insufficientMaterial(explanation);
            return EvidenceSynthesisResult::noTrustworthyCandidates();
        });
}

QList<OllamaEvidenceSynthesisProvider::EvidenceExcerpt>
OllamaEvidenceSynthesisProvider::selectExcerpts(const QList<EvidenceExcerpt> &excerpts)
{
    // One case per recording, in order of first appearance.
    QList<QUuid> caseOrder;
    // A hash has no dependable order, which is why caseOrder records the sequence separately;
    // walking the hash instead could change the selection from run to run.
    QHash<QUuid, QList<EvidenceExcerpt>> byCase;
    for (const EvidenceExcerpt &excerpt : excerpts) {
        // Has to come before the subscript below, which creates the missing entry and would make
        // every case look known.
        if (!byCase.contains(excerpt.recordingId))
            caseOrder.append(excerpt.recordingId);
        byCase[excerpt.recordingId].append(excerpt);
    }
    // Puts each case's most urgent excerpt at index 0, so that the first round takes it.
    for (QList<EvidenceExcerpt> &caseExcerpts : byCase)
        sortByRole(caseExcerpts);

    // Round by round, so that one talkative interview cannot fill the prompt on its own.
    QList<EvidenceExcerpt> taken;
    // Round n takes the excerpt at index n of each case that has one. With A holding 3 excerpts, B
    // 1 and C 2, the order is A0 B0 C0, A1 C1, A2, cut off wherever the limit is reached.
    for (qsizetype round = 0; taken.size() < excerptLimit; ++round) {
        bool tookAny = false;
        for (const QUuid &caseId : std::as_const(caseOrder)) {
            const QList<EvidenceExcerpt> &caseExcerpts = byCase[caseId];
            if (round >= caseExcerpts.size())
                continue;
            taken.append(caseExcerpts[round]);
            tookAny = true;
            // This can stop in the middle of a round; cases that appeared later in the input then
            // get one excerpt fewer.
            if (taken.size() == excerptLimit)
                break;
        }
        // Ends the loop when all cases are used up. Without it, an input with fewer excerpts than
        // the limit would loop forever.
        if (!tookAny)
            break;
    }
    // The rounds mixed the roles again, so a second sort groups them. Within one role the order of
    // the rounds remains.
    sortByRole(taken);
    return taken;
}

QString OllamaEvidenceSynthesisProvider::buildPrompt(const ResearchQuestionEvidenceSynthesisInput &input,
                                                     int maxCandidates)
{
    Q_UNUSED(maxCandidates)
    const QString question = PromptText::cut(input.researchQuestion.question, 600, truncationMark);
    const QString trimmedFocus = input.researchQuestion.focus.trimmed();
    // Blank focus text gets a placeholder, so the prompt's heading is never left with nothing
    // under it.
    const QString focus = trimmedFocus.isEmpty() ? QStringLiteral("(none provided)")
                                                 : PromptText::cut(trimmedFocus, 500, truncationMark);

    QStringList findingLines;
    for (const Finding &finding : input.findings) {
        findingLines.append(QStringLiteral("- ") + finding.title + QStringLiteral(": ")
                            + PromptText::cut(finding.claim, 360, truncationMark));
    }
    const QString findings
        = findingLines.isEmpty() ? QStringLiteral("(none yet)") : findingLines.join(QLatin1Char('\n'));

    QStringList excerptBlocks;
    for (const EvidenceExcerpt &excerpt : selectExcerpts(input.excerpts)) {
        // The id is written without braces because the model is told to copy it exactly and
        // parseCanonicalUuid refuses a braced one. Upper case does no harm, as ids are compared as
        // parsed values. A case without a label goes by its recording's name.
        excerptBlocks.append(QStringLiteral("[ID: ") + excerpt.assignmentId.toString(QUuid::WithoutBraces).toUpper()
                             + QStringLiteral("]\nRole in current finding: ") + rawValue(excerpt.role)
                             + QStringLiteral("\nCase: ") + excerpt.caseLabel.value_or(excerpt.recordingName)
                             + QStringLiteral("\nCode: ") + excerpt.codeName + QStringLiteral("\nExcerpt: \"")
                             + PromptText::cut(excerpt.excerpt, 420, truncationMark) + QLatin1Char('"'));
    }

    // The key names, the two role words and the limit of 4 citations are repeated in decodePayload
    // and resolveCandidates. Changing one here alone would make good answers fail there.
    return QStringLiteral("You are assisting qualitative research synthesis inside a local-first app.\n"
                          "You do not decide findings. You draft candidates for the researcher to review.\n\n"
                          "Research question:\n")
        + question + QStringLiteral("\n\nResearch focus:\n") + focus
        + QStringLiteral("\n\nRules:\n"
                         "- Use ONLY the evidence excerpts listed below.\n"
                         "- Every candidate must cite 1-4 evidence IDs from the list, copied exactly.\n"
                         "- A candidate that merely restates an existing finding is not useful; draft\n"
                         "  claims that are new, sharper, or better bounded.\n"
                         "- Preserve complications and uncertainty; do not smooth them away.\n"
                         "- Do not invent participants, cases, quotes, causes, or evidence IDs.\n"
                         "- If the material is insufficient for any trustworthy candidate, return an\n"
                         "  empty candidates array and explain in insufficient_material.\n"
                         "- Respond with ONLY the JSON object described below, no other text.\n\n"
                         "Existing findings under this question (do not repeat):\n")
        + findings + QStringLiteral("\n\nEvidence excerpts:\n") + excerptBlocks.join(QStringLiteral("\n\n"))
        + QStringLiteral("\n\nOpen cases not represented by current evidence: ") + QString::number(input.openCaseCount)
        + QStringLiteral("\n\nRespond with ONLY:\n"
                         "{\"candidates\":[{\"claim\":\"...\",\"evidence\":[{\"id\":\"<assignment UUID>\","
                         "\"role\":\"supports|complicates\"}],\"uncertainty\":\"...\"}],"
                         "\"insufficient_material\":null}");
}

QList<EvidenceSynthesisCandidateDraft>
OllamaEvidenceSynthesisProvider::resolveCandidates(const QString &modelResponseJson,
                                                   const QSet<QUuid> &allowedAssignmentIds, int maxCandidates)
{
    QList<EvidenceSynthesisCandidateDraft> drafts;
    const std::optional<SynthesisPayload> payload = decodePayload(modelResponseJson);
    // A limit below 1 must be caught here: the test at the end of the loop looks for equality
    // after an append, so with a limit of 0 it would never stop the loop.
    if (!payload || maxCandidates < 1)
        return drafts;

    QSet<QString> acceptedClaims;
    for (const CandidatePayload &candidate : payload->candidates) {
        QString claim = candidate.claim.trimmed();
        // From here on a bad candidate is dropped alone and the others still count, unlike a fault
        // in the answer's shape, which decodePayload punishes as a whole.
        if (claim.isEmpty())
            continue;
        // Shortened before the duplicate check below, so claims that differ only after the cut
        // count as the same.
        claim = PromptText::leadingCharacters(claim, 900);
        QString uncertainty = candidate.uncertainty.trimmed();
        if (uncertainty.isEmpty())
            uncertainty = QStringLiteral("Review the cited excerpts before treating this as a finding.");

        // Only excerpts the prompt showed may be cited: anything else is invented or misremembered evidence.
        QList<EvidenceSynthesisCandidateDraft::Citation> citations;
        for (const EvidencePayload &entry : candidate.evidence) {
            const std::optional<QUuid> id = parseCanonicalUuid(entry.id);
            if (!id || !allowedAssignmentIds.contains(*id))
                continue;
            // Case and outer spaces are forgiven, so " Supports " is accepted; another word, such
            // as "contradicts", drops the citation.
            const QString role = entry.role.trimmed().toLower();
            if (role == QLatin1String("supports"))
                citations.append({ *id, SynthesisCandidate::EvidenceRole::supports });
            else if (role == QLatin1String("complicates"))
                citations.append({ *id, SynthesisCandidate::EvidenceRole::complicates });
            else
                continue;
            // Counts accepted citations, not entries read: of six entries with two invented ids,
            // the other four are all kept.
            if (citations.size() == 4)
                break;
        }
        // A claim left without a single valid citation is not passed on, however plausible it
        // reads.
        if (citations.isEmpty())
            continue;

        // Borrows the comparison form of code names, so claims that differ only in case, spacing
        // or enclosing quotes are duplicates, and the first one wins. A claim of nothing but
        // quotes comes out empty and is dropped.
        const QString normalised = OllamaCodeSuggestionProvider::normalizeCodeName(claim);
        if (normalised.isEmpty() || acceptedClaims.contains(normalised))
            continue;
        // Recorded only after the citation check, so a claim refused for lack of evidence does not
        // block a later one with the same words and valid citations.
        acceptedClaims.insert(normalised);
        // Each draft gets a fresh random id, so resolving the same answer twice gives drafts with
        // different ids.
        drafts.append({ QUuid::createUuid(), claim, uncertainty, citations });
        if (drafts.size() == maxCandidates)
            break;
    }
    return drafts;
}

QString OllamaEvidenceSynthesisProvider::promptHash(const QString &prompt)
{
    // Keeps the first 16 of the 64 hexadecimal digits, which is 64 bits. The same prompt always
    // gives the same value, and any change to the prompt's wording gives a new one, so hashes from
    // before and after such a change do not match.
    return QString::fromLatin1(QCryptographicHash::hash(prompt.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
}
