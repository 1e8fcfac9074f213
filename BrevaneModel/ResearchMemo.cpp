/*
 * Supplies the texts shown for each memo kind, converts a memo to and from JSON, and handles the
 * case ids in a column form of their own. Within a memo's JSON the ids are an array under a key,
 * while encodeCaseIds() produces the bare array as bytes; both use the same UUID text. Neither
 * path sorts the ids or drops repeats.
 */
#include "ResearchMemo.h"

#include "JsonReader.h"
#include "JsonWriter.h"
#include "StoredForm.h"
#include "TextService.h"

#include <QJsonArray>

QString displayName(ResearchMemo::Kind kind)
{
    // Without a default branch the compiler can warn when a kind is added but has no text here. A
    // value outside the enum falls through to an empty string.
    switch (kind) {
    case ResearchMemo::Kind::analytic:
        return QStringLiteral("Analytic");
    case ResearchMemo::Kind::reflexive:
        return QStringLiteral("Reflexive");
    case ResearchMemo::Kind::methodological:
        return QStringLiteral("Methodological");
    }
    return {};
}

QString guidance(ResearchMemo::Kind kind)
{
    // A new kind needs a prompt here as well as a name in displayName(); the two switches are
    // independent.
    switch (kind) {
    case ResearchMemo::Kind::analytic:
        return QStringLiteral("Record a pattern, tension, hunch, or question emerging from the material.");
    case ResearchMemo::Kind::reflexive:
        return QStringLiteral("Record how your position, assumptions, or encounter may shape the reading.");
    case ResearchMemo::Kind::methodological:
        return QStringLiteral("Record a sampling, coding, or analytic decision and why you made it.");
    }
    return {};
}

QJsonObject ResearchMemo::toJson() const
{
    // An empty list still becomes an empty array, because fromJson() reads this key as a required
    // one.
    QJsonArray caseArray;
    for (const QUuid &caseId : caseIds)
        caseArray.append(StoredForm::uuidText(caseId));
    QJsonObject json {
        { QStringLiteral("id"), StoredForm::uuidText(id) },
        { QStringLiteral("title"), title },
        { QStringLiteral("body"), body },
        { QStringLiteral("kind"), rawValue(kind) },
        { QStringLiteral("caseIds"), caseArray },
        { QStringLiteral("createdAt"), StoredForm::dateText(createdAt) },
        { QStringLiteral("updatedAt"), StoredForm::dateText(updatedAt) },
    };
    // Each link is written only when set; fromJson() turns a missing key back into an unset link.
    if (researchQuestionId)
        json.insert(QStringLiteral("researchQuestionId"), StoredForm::uuidText(*researchQuestionId));
    if (focusedFindingId)
        json.insert(QStringLiteral("focusedFindingId"), StoredForm::uuidText(*focusedFindingId));
    return json;
}

ResearchMemo ResearchMemo::fromJson(const QJsonValue &json)
{
    const JsonReader reader(json);
    // The empty braces hold the place of caseIds, which is filled below. Without them the dates
    // would no longer line up with their members.
    ResearchMemo memo {
        reader.uuid(QStringLiteral("id")),
        reader.string(QStringLiteral("title")),
        reader.string(QStringLiteral("body")),
        reader.enumeration<Kind>(QStringLiteral("kind")),
        reader.optionalUuid(QStringLiteral("researchQuestionId")),
        reader.optionalUuid(QStringLiteral("focusedFindingId")),
        {},
        reader.date(QStringLiteral("createdAt")),
        reader.date(QStringLiteral("updatedAt")),
    };
    const QJsonArray caseArray = reader.array(QStringLiteral("caseIds"));
    // Each element is read together with its position, so the second one is labelled "caseIds[1]".
    for (qsizetype index = 0; index < caseArray.size(); ++index)
        memo.caseIds.append(JsonReader::uuidFrom(caseArray.at(index), QStringLiteral("caseIds[%1]").arg(index)));
    return memo;
}

QByteArray ResearchMemo::encodeCaseIds(const QList<QUuid> &caseIds)
{
    // The ids are written in list order, and an empty list gives an empty array rather than empty
    // bytes.
    JsonWriter writer;
    writer.beginArray();
    for (const QUuid &caseId : caseIds)
        writer.value(StoredForm::uuidText(caseId));
    writer.endArray();
    return writer.toUtf8();
}

QList<QUuid> ResearchMemo::decodeCaseIds(const QByteArray &utf8)
{
    // The bytes hold a bare array with no key around it, so the name is passed in only as a label.
    const QJsonArray array = JsonReader::array(JsonReader::parse(utf8), QStringLiteral("caseIds"));
    QList<QUuid> caseIds;
    for (qsizetype index = 0; index < array.size(); ++index)
        caseIds.append(JsonReader::uuidFrom(array.at(index), QStringLiteral("caseIds[%1]").arg(index)));
    return caseIds;
}

bool operator==(const ResearchMemo &left, const ResearchMemo &right)
{
    // Two unset links are equal, but an unset one differs from a set one. The id lists are
    // compared position by position, so A, B differs from B, A.
    return left.id == right.id && TextService::canonicallyEqual(left.title, right.title)
        && TextService::canonicallyEqual(left.body, right.body) && left.kind == right.kind
        && left.researchQuestionId == right.researchQuestionId && left.focusedFindingId == right.focusedFindingId
        && left.caseIds == right.caseIds && left.createdAt == right.createdAt && left.updatedAt == right.updatedAt;
}
