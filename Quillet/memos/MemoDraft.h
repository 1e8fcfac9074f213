#pragma once

#include <BrevaneModel/ResearchMemo.h>

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

// What the memo editor hands the workspace to store: the memo's id and every editable field as it would be
// stored (title and body trimmed, cases in the order the case list shows them).
struct MemoDraft
{
    QUuid id;
    QString title;
    QString body;
    ResearchMemo::Kind kind = ResearchMemo::Kind::analytic;
    std::optional<QUuid> researchQuestionID;
    std::optional<QUuid> focusedFindingID;
    QList<QUuid> caseIDs;

    bool operator==(const MemoDraft &) const = default;
};
