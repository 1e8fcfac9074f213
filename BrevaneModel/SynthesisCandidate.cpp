/*
 * Converts drafted candidates to and from JSON and compares them by value. The evidence links have
 * two written forms: nested objects inside the candidate's own JSON, and a separate UTF-8 array
 * made by encodeEvidenceLinks. Both are read back through EvidenceLink::fromJson, so the key names
 * and role texts in toJson and encodeEvidenceLinks have to change together.
 */
#include "SynthesisCandidate.h"

#include "JsonReader.h"
#include "JsonWriter.h"
#include "StoredForm.h"
#include "TextService.h"

#include <QJsonArray>

QJsonObject SynthesisCandidate::EvidenceLink::toJson() const
{
    // The role is written as its text from the EnumCases table, such as "supports", not as its
    // number; renaming a text there would make roles already written unreadable.
    return QJsonObject {
        { QStringLiteral("assignmentId"), StoredForm::uuidText(assignmentId) },
        { QStringLiteral("role"), rawValue(role) },
    };
}

SynthesisCandidate::EvidenceLink SynthesisCandidate::EvidenceLink::fromJson(const QJsonValue &json)
{
    const JsonReader reader(json);
    return EvidenceLink { reader.uuid(QStringLiteral("assignmentId")),
                          reader.enumeration<EvidenceRole>(QStringLiteral("role")) };
}

QJsonObject SynthesisCandidate::toJson() const
{
    QJsonArray links;
    for (const EvidenceLink &link : evidenceLinks)
        links.append(link.toJson());
    QJsonObject json {
        { QStringLiteral("id"), StoredForm::uuidText(id) },
        { QStringLiteral("researchQuestionId"), StoredForm::uuidText(researchQuestionId) },
        { QStringLiteral("claim"), claim },
        { QStringLiteral("uncertainty"), uncertainty },
        { QStringLiteral("evidenceLinks"), links },
        { QStringLiteral("model"), model },
        { QStringLiteral("promptHash"), promptHash },
        { QStringLiteral("rawResponse"), rawResponse },
        { QStringLiteral("status"), rawValue(status) },
        { QStringLiteral("decisionNote"), decisionNote },
        { QStringLiteral("createdAt"), StoredForm::dateText(createdAt) },
    };
    // The two optional keys depend on whether a value is present, not on `status`. A candidate
    // with neither is written without both keys, and fromJson reads them as optional.
    if (acceptedFindingId)
        json.insert(QStringLiteral("acceptedFindingId"), StoredForm::uuidText(*acceptedFindingId));
    if (decidedAt)
        json.insert(QStringLiteral("decidedAt"), StoredForm::dateText(*decidedAt));
    return json;
}

SynthesisCandidate SynthesisCandidate::fromJson(const QJsonValue &json)
{
    const JsonReader reader(json);
    // Matched to the fields by position, with empty braces standing in for `evidenceLinks` until
    // the loop below fills it. A new field in the struct needs its value at the same place here.
    SynthesisCandidate candidate {
        reader.uuid(QStringLiteral("id")),
        reader.uuid(QStringLiteral("researchQuestionId")),
        reader.string(QStringLiteral("claim")),
        reader.string(QStringLiteral("uncertainty")),
        {},
        reader.string(QStringLiteral("model")),
        reader.string(QStringLiteral("promptHash")),
        reader.string(QStringLiteral("rawResponse")),
        reader.enumeration<Status>(QStringLiteral("status")),
        reader.string(QStringLiteral("decisionNote")),
        reader.optionalUuid(QStringLiteral("acceptedFindingId")),
        reader.date(QStringLiteral("createdAt")),
        reader.optionalDate(QStringLiteral("decidedAt")),
    };
    for (const QJsonValue &link : reader.array(QStringLiteral("evidenceLinks")))
        candidate.evidenceLinks.append(EvidenceLink::fromJson(link));
    return candidate;
}

QByteArray SynthesisCandidate::encodeEvidenceLinks(const QList<EvidenceLink> &links)
{
    // Written key by key, so the id precedes the role because of the call order here. Each begin
    // call needs its matching end call; an empty list still opens and closes the array.
    JsonWriter writer;
    writer.beginArray();
    for (const EvidenceLink &link : links) {
        writer.beginObject();
        writer.key(QStringLiteral("assignmentId"));
        writer.value(StoredForm::uuidText(link.assignmentId));
        writer.key(QStringLiteral("role"));
        writer.value(rawValue(link.role));
        writer.endObject();
    }
    writer.endArray();
    return writer.toUtf8();
}

QList<SynthesisCandidate::EvidenceLink> SynthesisCandidate::decodeEvidenceLinks(const QByteArray &utf8)
{
    // The column holds a bare array, not an object with an `evidenceLinks` key, so the parsed
    // value itself is read as the array. Elements keep their order, which equality depends on.
    const QJsonArray array = JsonReader::array(JsonReader::parse(utf8), QStringLiteral("evidenceLinks"));
    QList<EvidenceLink> links;
    for (const QJsonValue &element : array)
        links.append(EvidenceLink::fromJson(element));
    return links;
}

bool operator==(const SynthesisCandidate &left, const SynthesisCandidate &right)
{
    // Links are compared pairwise by assignment and role: the same two links in swapped order make
    // the candidates unequal. An absent `decidedAt` or `acceptedFindingId` equals only another
    // absent one.
    return left.id == right.id && left.researchQuestionId == right.researchQuestionId
        && TextService::canonicallyEqual(left.claim, right.claim)
        && TextService::canonicallyEqual(left.uncertainty, right.uncertainty)
        && left.evidenceLinks == right.evidenceLinks && TextService::canonicallyEqual(left.model, right.model)
        && TextService::canonicallyEqual(left.promptHash, right.promptHash)
        && TextService::canonicallyEqual(left.rawResponse, right.rawResponse) && left.status == right.status
        && TextService::canonicallyEqual(left.decisionNote, right.decisionNote)
        && left.acceptedFindingId == right.acceptedFindingId && left.createdAt == right.createdAt
        && left.decidedAt == right.decidedAt;
}
