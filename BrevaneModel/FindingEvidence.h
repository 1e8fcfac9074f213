#pragma once

#include "EnumText.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUuid>

// One coded excerpt (a CodeAssignment) cited as evidence of one finding; the excerpt's text is that assignment's
// quoted text. The store allows one link per finding and assignment.
struct FindingEvidence
{
    enum class Role { supports = 1, complicates, context };

    QUuid id;
    QUuid findingId;
    QUuid assignmentId;
    Role role = Role::supports;
    QString note;
    // A link has no separate change time.
    QDateTime createdAt;

    QJsonObject toJson() const;
    static FindingEvidence fromJson(const QJsonValue &json);

    friend bool operator==(const FindingEvidence &left, const FindingEvidence &right);
};

template<> struct EnumCases<FindingEvidence::Role>
{
    static constexpr std::array<std::pair<FindingEvidence::Role, std::string_view>, 3> table { {
        { FindingEvidence::Role::supports, "supports" },
        { FindingEvidence::Role::complicates, "complicates" },
        { FindingEvidence::Role::context, "context" },
    } };
};

// "Supports", "Complicates", "Adds context". The stored name of `context` differs from its display name.
QString displayName(FindingEvidence::Role role);
// The one-sentence guidance shown with a role where the researcher chooses or reads it.
QString guidance(FindingEvidence::Role role);
// Where evidence of a role is read first: what complicates a claim leads, then what supports it, then context.
int readingPriority(FindingEvidence::Role role);
