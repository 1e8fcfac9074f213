#pragma once

#include "EnumText.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

// A finding drafted by the local language model for one research question, waiting for the researcher's
// decision. Decided candidates stay as the audit trail; their claim stays as drafted.
struct SynthesisCandidate
{
    enum class Status { pending = 1, accepted, dismissed };
    // A candidate never cites an excerpt as context; these turn into the FindingEvidence roles of the same name.
    enum class EvidenceRole { supports = 1, complicates };

    // One cited coded excerpt; its identity on screen is the assignment.
    struct EvidenceLink
    {
        QUuid assignmentId;
        EvidenceRole role = EvidenceRole::supports;

        QJsonObject toJson() const;
        static EvidenceLink fromJson(const QJsonValue &json);

        friend bool operator==(const EvidenceLink &left, const EvidenceLink &right) = default;
    };

    QUuid id;
    QUuid researchQuestionId;
    QString claim;
    QString uncertainty;
    // In the order the drafting returned them; order matters for equality.
    QList<EvidenceLink> evidenceLinks;
    QString model;
    QString promptHash;
    QString rawResponse;
    Status status = Status::pending;
    QString decisionNote;
    std::optional<QUuid> acceptedFindingId;
    // All candidates of one drafting run carry the same time.
    QDateTime createdAt;
    std::optional<QDateTime> decidedAt;

    QJsonObject toJson() const;
    static SynthesisCandidate fromJson(const QJsonValue &json);

    // The `evidenceLinksJSON` column form: a compact array of {"assignmentId","role"} objects, the id in
    // upper-case UUID text. Reading fails on a missing key, a malformed id or a role other than the two.
    static QByteArray encodeEvidenceLinks(const QList<EvidenceLink> &links);
    static QList<EvidenceLink> decodeEvidenceLinks(const QByteArray &utf8);

    friend bool operator==(const SynthesisCandidate &left, const SynthesisCandidate &right);
};

template<> struct EnumCases<SynthesisCandidate::Status>
{
    static constexpr std::array<std::pair<SynthesisCandidate::Status, std::string_view>, 3> table { {
        { SynthesisCandidate::Status::pending, "pending" },
        { SynthesisCandidate::Status::accepted, "accepted" },
        { SynthesisCandidate::Status::dismissed, "dismissed" },
    } };
};

template<> struct EnumCases<SynthesisCandidate::EvidenceRole>
{
    static constexpr std::array<std::pair<SynthesisCandidate::EvidenceRole, std::string_view>, 2> table { {
        { SynthesisCandidate::EvidenceRole::supports, "supports" },
        { SynthesisCandidate::EvidenceRole::complicates, "complicates" },
    } };
};
