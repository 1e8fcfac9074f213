#pragma once

#include <BrevaneModel/Finding.h>

#include <QString>
#include <QUuid>

#include <optional>

// The editable copy of a finding's own fields, as the detail editor will store them. Equality decides whether an
// edit is a change that needs saving, so canonically equivalent texts count as equal.
struct FindingDraft
{
    QUuid id;
    QString title;
    QString claim;
    std::optional<QUuid> researchQuestionID;
    Finding::Status status = Finding::Status::developing;

    // Puts the draft's fields on `finding`, stamped as changed now.
    void applyTo(Finding &finding) const;

    friend bool operator==(const FindingDraft &left, const FindingDraft &right);
};
