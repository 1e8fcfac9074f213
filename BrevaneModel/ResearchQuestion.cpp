/*
 * Converts a research question to and from JSON and compares two of them, using canonical equality
 * for the texts and plain == for the id and the dates.
 */
#include "ResearchQuestion.h"

#include "JsonReader.h"
#include "StoredForm.h"
#include "TextService.h"

QJsonObject ResearchQuestion::toJson() const
{
    // An empty focus is still written as an empty string, since fromJson() reads all five keys as
    // required.
    return QJsonObject {
        { QStringLiteral("id"), StoredForm::uuidText(id) },
        { QStringLiteral("question"), question },
        { QStringLiteral("focus"), focus },
        { QStringLiteral("createdAt"), StoredForm::dateText(createdAt) },
        { QStringLiteral("updatedAt"), StoredForm::dateText(updatedAt) },
    };
}

ResearchQuestion ResearchQuestion::fromJson(const QJsonValue &json)
{
    const JsonReader reader(json);
    // Values follow the member order; question and focus are both strings, so exchanging them
    // would still compile.
    return ResearchQuestion { reader.uuid(QStringLiteral("id")), reader.string(QStringLiteral("question")),
                              reader.string(QStringLiteral("focus")), reader.date(QStringLiteral("createdAt")),
                              reader.date(QStringLiteral("updatedAt")) };
}

bool operator==(const ResearchQuestion &left, const ResearchQuestion &right)
{
    return left.id == right.id && TextService::canonicallyEqual(left.question, right.question)
        && TextService::canonicallyEqual(left.focus, right.focus) && left.createdAt == right.createdAt
        && left.updatedAt == right.updatedAt;
}
