#pragma once

#include <BrevaneModel/ResearchMemo.h>

#include <QDateTime>
#include <QString>
#include <QUuid>

// The most recently changed memo, as Research Home names it.
struct MemoPulse
{
    QUuid id;
    QString title;
    ResearchMemo::Kind kind = ResearchMemo::Kind::analytic;
    QDateTime updatedAt;

    friend bool operator==(const MemoPulse &, const MemoPulse &) = default;
};
