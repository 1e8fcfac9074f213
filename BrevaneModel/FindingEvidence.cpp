/*
 * Stores and compares the link between a finding and a coded excerpt, and supplies the wording and
 * reading order for its role. A new role needs a branch in each of the three switches here as well
 * as a row in the EnumCases table, since the stored name comes from that table and not from these
 * texts.
 */
#include "FindingEvidence.h"

#include "JsonReader.h"
#include "StoredForm.h"
#include "TextService.h"

QString displayName(FindingEvidence::Role role)
{
    switch (role) {
    case FindingEvidence::Role::supports:
        return QStringLiteral("Supports");
    case FindingEvidence::Role::complicates:
        return QStringLiteral("Complicates");
    case FindingEvidence::Role::context:
        return QStringLiteral("Adds context");
    }
    return {};
}

QString guidance(FindingEvidence::Role role)
{
    switch (role) {
    case FindingEvidence::Role::supports:
        return QStringLiteral("This excerpt strengthens or illustrates the claim.");
    case FindingEvidence::Role::complicates:
        return QStringLiteral("This excerpt qualifies, challenges, or runs against the claim.");
    case FindingEvidence::Role::context:
        return QStringLiteral("This excerpt situates the claim without taking a side.");
    }
    return {};
}

// A lower number is read earlier. The order differs from the declaration, where `supports` comes
// first, so sorting by the enumeration's own values would put supporting evidence ahead of
// complicating evidence. A value outside the enumeration gets 3 and lands after the known roles.
int readingPriority(FindingEvidence::Role role)
{
    switch (role) {
    case FindingEvidence::Role::complicates:
        return 0;
    case FindingEvidence::Role::supports:
        return 1;
    case FindingEvidence::Role::context:
        return 2;
    }
    return 3;
}

QJsonObject FindingEvidence::toJson() const
{
    // The note is written even when it is empty, so this object has the same six keys for any
    // link.
    return QJsonObject {
        { QStringLiteral("id"), StoredForm::uuidText(id) },
        { QStringLiteral("findingId"), StoredForm::uuidText(findingId) },
        { QStringLiteral("assignmentId"), StoredForm::uuidText(assignmentId) },
        { QStringLiteral("role"), rawValue(role) },
        { QStringLiteral("note"), note },
        { QStringLiteral("createdAt"), StoredForm::dateText(createdAt) },
    };
}

FindingEvidence FindingEvidence::fromJson(const QJsonValue &json)
{
    const JsonReader reader(json);
    // Filled by position: three ids of the same type come first, so their order must match the
    // struct's declaration.
    return FindingEvidence {
        reader.uuid(QStringLiteral("id")),           reader.uuid(QStringLiteral("findingId")),
        reader.uuid(QStringLiteral("assignmentId")), reader.enumeration<Role>(QStringLiteral("role")),
        reader.string(QStringLiteral("note")),       reader.date(QStringLiteral("createdAt")),
    };
}

bool operator==(const FindingEvidence &left, const FindingEvidence &right)
{
    return left.id == right.id && left.findingId == right.findingId && left.assignmentId == right.assignmentId
        && left.role == right.role && TextService::canonicallyEqual(left.note, right.note)
        && left.createdAt == right.createdAt;
}
