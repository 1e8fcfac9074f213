/*
 * Joins recordings to their interview profiles by recording id and returns the resulting cases
 * sorted by the name each one shows.
 */
#include "MemoCase.h"

#include <QCollator>
#include <QCoreApplication>
#include <QHash>

#include <algorithm>

QList<MemoCase> MemoCase::fromRecordings(const QList<Recording> &recordings, const QList<InterviewProfile> &profiles)
{
    QHash<QUuid, QString> labels;
    // Inserting under an id already present replaces its label, so the last profile listed for a
    // recording wins.
    for (const InterviewProfile &profile : profiles)
        labels.insert(profile.recordingId, profile.caseLabel.trimmed());
    QList<MemoCase> cases;
    cases.reserve(recordings.size());
    for (const Recording &recording : recordings) {
        const QString label = labels.value(recording.id);
        // value() returns an empty string when no profile was found, so a missing profile and a
        // blank label take the same branch.
        if (label.isEmpty())
            cases.append({ recording.id, recording.displayName,
                           QCoreApplication::translate("MemoCase", "No case profile yet") });
        else
            cases.append({ recording.id, label, recording.displayName });
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(cases.begin(), cases.end(), [&](const MemoCase &left, const MemoCase &right) {
        return collator.compare(left.displayName, right.displayName) < 0;
    });
    return cases;
}
