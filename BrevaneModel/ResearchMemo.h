#pragma once

#include "EnumText.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

// A piece of analytic writing, optionally tied to one question, one focused finding and any number of cases
// (recordings). A memo never points at segments or codes.
struct ResearchMemo
{
    enum class Kind { analytic = 1, reflexive, methodological };

    QUuid id;
    QString title;
    QString body;
    Kind kind = Kind::analytic;
    std::optional<QUuid> researchQuestionId;
    std::optional<QUuid> focusedFindingId;
    // Recording identifiers in the researcher's order; order matters for equality, repeats are kept.
    QList<QUuid> caseIds;
    QDateTime createdAt;
    QDateTime updatedAt;

    QJsonObject toJson() const;
    static ResearchMemo fromJson(const QJsonValue &json);

    // The `caseIdsJSON` column form: a compact array of upper-case UUID texts in list order.
    static QByteArray encodeCaseIds(const QList<QUuid> &caseIds);
    static QList<QUuid> decodeCaseIds(const QByteArray &utf8);

    friend bool operator==(const ResearchMemo &left, const ResearchMemo &right);
};

template<> struct EnumCases<ResearchMemo::Kind>
{
    static constexpr std::array<std::pair<ResearchMemo::Kind, std::string_view>, 3> table { {
        { ResearchMemo::Kind::analytic, "analytic" },
        { ResearchMemo::Kind::reflexive, "reflexive" },
        { ResearchMemo::Kind::methodological, "methodological" },
    } };
};

// "Analytic", "Reflexive", "Methodological".
QString displayName(ResearchMemo::Kind kind);
// The writing prompt the memo editor shows for a kind.
QString guidance(ResearchMemo::Kind kind);
