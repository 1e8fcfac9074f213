/*
 * Groups lines in one pass, holding an open run until the speaker changes, a line has none or the
 * input ends.
 */
#include "SpeakerTurns.h"

QList<QList<QUuid>> SpeakerTurns::runs(const QList<Line> &lines)
{
    QList<QList<QUuid>> result;
    QList<QUuid> current;
    std::optional<QUuid> currentSpeaker;
    const auto close = [&] {
        if (current.size() >= 2)
            result.append(current);
        current.clear();
    };
    for (const Line &line : lines) {
        if (!line.speakerId) {
            close();
            currentSpeaker.reset();
        } else if (line.speakerId == currentSpeaker) {
            current.append(line.id);
        } else {
            close();
            current.append(line.id);
            currentSpeaker = line.speakerId;
        }
    }
    // No later line closes the last run; speakers A, B, B yield one run here.
    close();
    return result;
}
