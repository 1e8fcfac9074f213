/*
 * Turns the raw texts of a case file into a comparable draft.
 */
#include "ProfileDraft.h"

#include <BrevaneModel/TextService.h>

ProfileDraft ProfileDraft::of(const QUuid &recordingId, const QString &caseLabel, const QString &context,
                              const QList<InterviewAttribute> &rows)
{
    ProfileDraft draft { recordingId, TextService::trimmed(caseLabel), TextService::trimmed(context), {} };
    for (const InterviewAttribute &row : rows) {
        const QString key = TextService::trimmed(row.key);
        const QString value = TextService::trimmed(row.value);
        // Tested after trimming: the key "Age" with a value of three spaces is dropped, while " 34
        // " is kept as "34".
        if (!key.isEmpty() && !value.isEmpty())
            draft.attributes.append(InterviewAttribute { row.id, key, value });
    }
    return draft;
}
