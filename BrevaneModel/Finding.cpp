/*
 * Gives a finding its stored JSON form, its comparison and the label for its status. The status
 * has two spellings that must not be mixed: toJson() writes the case name from rawValue(), such as
 * "needsMoreEvidence", while displayName() returns "Needs evidence", which fromRawValue() would
 * not recognise.
 */
#include "Finding.h"

#include "JsonReader.h"
#include "StoredForm.h"
#include "TextService.h"

QString displayName(Finding::Status status)
{
    // There is no default branch, so a compiler that checks switches over enumerations can point
    // out a newly added status. The empty string below is reached only by a value outside the
    // enumeration.
    switch (status) {
    case Finding::Status::developing:
        return QStringLiteral("Developing");
    case Finding::Status::supported:
        return QStringLiteral("Supported");
    case Finding::Status::needsMoreEvidence:
        return QStringLiteral("Needs evidence");
    }
    return {};
}

QJsonObject Finding::toJson() const
{
    QJsonObject json {
        { QStringLiteral("id"), StoredForm::uuidText(id) },
        { QStringLiteral("title"), title },
        { QStringLiteral("claim"), claim },
        { QStringLiteral("status"), rawValue(status) },
        { QStringLiteral("createdAt"), StoredForm::dateText(createdAt) },
        { QStringLiteral("updatedAt"), StoredForm::dateText(updatedAt) },
    };
    // A finding without a research question is stored without the key.
    if (researchQuestionId)
        json.insert(QStringLiteral("researchQuestionId"), StoredForm::uuidText(*researchQuestionId));
    return json;
}

Finding Finding::fromJson(const QJsonValue &json)
{
    const JsonReader reader(json);
    // The order follows the fields of Finding, not that of the keys in toJson(): the question id
    // comes before the status.
    return Finding {
        reader.uuid(QStringLiteral("id")),
        reader.string(QStringLiteral("title")),
        reader.string(QStringLiteral("claim")),
        reader.optionalUuid(QStringLiteral("researchQuestionId")),
        reader.enumeration<Status>(QStringLiteral("status")),
        reader.date(QStringLiteral("createdAt")),
        reader.date(QStringLiteral("updatedAt")),
    };
}

bool operator==(const Finding &left, const Finding &right)
{
    return left.id == right.id && TextService::canonicallyEqual(left.title, right.title)
        && TextService::canonicallyEqual(left.claim, right.claim) && left.researchQuestionId == right.researchQuestionId
        && left.status == right.status && left.createdAt == right.createdAt && left.updatedAt == right.updatedAt;
}
