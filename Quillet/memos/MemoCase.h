#pragma once

#include <BrevaneModel/InterviewProfile.h>
#include <BrevaneModel/Recording.h>

#include <QList>
#include <QString>
#include <QUuid>

// One interview a memo can be linked to: named by its case label when the profile has one, else by the
// recording's name.
struct MemoCase
{
    QUuid recordingID;
    QString displayName;
    // The recording's name under a case label, else "No case profile yet"; shown as the chip's tooltip.
    QString subtitle;

    bool operator==(const MemoCase &) const = default;

    // One case per recording, sorted by name (localized, case-insensitive); equal names keep the recordings' order.
    static QList<MemoCase> fromRecordings(const QList<Recording> &recordings, const QList<InterviewProfile> &profiles);
};
