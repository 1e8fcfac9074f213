#pragma once

#include "EnumText.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>

// A researcher-authored claim. Its status is the researcher's judgement; no rule ties it to the evidence count.
struct Finding
{
    enum class Status { developing = 1, supported, needsMoreEvidence };

    QUuid id;
    QString title;
    QString claim;
    // Absent for a cross-cutting finding that answers no question.
    std::optional<QUuid> researchQuestionId;
    Status status = Status::developing;
    QDateTime createdAt;
    QDateTime updatedAt;

    QJsonObject toJson() const;
    static Finding fromJson(const QJsonValue &json);

    friend bool operator==(const Finding &left, const Finding &right);
};

template<> struct EnumCases<Finding::Status>
{
    static constexpr std::array<std::pair<Finding::Status, std::string_view>, 3> table { {
        { Finding::Status::developing, "developing" },
        { Finding::Status::supported, "supported" },
        { Finding::Status::needsMoreEvidence, "needsMoreEvidence" },
    } };
};

// "Developing", "Supported", "Needs evidence". Shown only; never stored.
QString displayName(Finding::Status status);
