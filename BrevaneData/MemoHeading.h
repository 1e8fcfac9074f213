#pragma once

#include <BrevaneModel/ResearchMemo.h>

#include <QDateTime>
#include <QString>
#include <QUuid>

// What names a memo in an overview: no body, no links.
struct MemoHeading
{
    QUuid id;
    QString title;
    ResearchMemo::Kind kind = ResearchMemo::Kind::analytic;
    QDateTime updatedAt;

    bool operator==(const MemoHeading &) const = default;
};
