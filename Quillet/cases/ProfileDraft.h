#pragma once

#include <BrevaneModel/InterviewAttribute.h>

#include <QList>
#include <QString>
#include <QUuid>

// The content of a case file as it would be saved: texts trimmed, only the fields with both a key and a value.
// Typing blanks, or a field half filled in, leaves the draft as it was, so nothing is saved for it.
struct ProfileDraft
{
    QUuid recordingID;
    QString caseLabel;
    QString context;
    QList<InterviewAttribute> attributes;

    static ProfileDraft of(const QUuid &recordingId, const QString &caseLabel, const QString &context,
                           const QList<InterviewAttribute> &rows);

    friend bool operator==(const ProfileDraft &, const ProfileDraft &) = default;
};
