/*
 * Builds an in-memory transcript in which texts, timings and speaker changes follow from
 * arithmetic on loop indexes, while ids and timestamps are new on each call. One recording id is
 * made first and copied into the speakers, segments and diarization turns, which ties them
 * together. The speakers must be filled before the segments, because each segment takes its
 * speaker id from that list.
 */
#include "TranscriptFixture.h"

#include <QDateTime>
#include <QUuid>

TranscriptFixture TranscriptFixture::twoHourInterview(int lineCount)
{
    static const QStringList vocabulary
        = QStringLiteral(
              "we usually take the break around three when the ward is quiet but last week nobody could leave because")
              .split(QLatin1Char(' '));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    TranscriptFixture fixture;
    const QUuid recordingId = QUuid::createUuid();
    fixture.recording
        = Recording { recordingId,
                      QUuid::createUuid(),
                      QStringLiteral("Interview"),
                      QStringLiteral("media/%1/original.m4a").arg(recordingId.toString(QUuid::WithoutBraces).toUpper()),
                      7200.0,
                      SourceKind::audio,
                      RecordingStatus::transcribing,
                      std::nullopt,
                      std::nullopt,
                      now,
                      now };
    for (int index = 0; index < 2; ++index) {
        fixture.speakers.append(Speaker { QUuid::createUuid(), recordingId, QStringLiteral("SPEAKER_0%1").arg(index),
                                          QStringLiteral("Speaker %1").arg(index + 1),
                                          index ? QStringLiteral("#2266aa") : QStringLiteral("#aa6622") });
    }
    // The lines share the two hours evenly: 2,400 lines last 3 seconds each, and 1,200 would last
    // 6.
    const double lineSeconds = 7200.0 / lineCount;
    for (int line = 0; line < lineCount; ++line) {
        // The speaker changes every three lines: 0 to 2 go to the first speaker, 3 to 5 to the
        // second, 6 to the first again.
        Segment segment { QUuid::createUuid(),
                          recordingId,
                          fixture.speakers[(line / 3) % 2].id,
                          line * lineSeconds,
                          (line + 1) * lineSeconds,
                          QString(),
                          line,
                          {},
                          false,
                          now,
                          now };
        QStringList text;
        for (int word = 0; word < 12; ++word) {
            const QString spoken = vocabulary[(line * 7 + word) % vocabulary.size()];
            const double start = segment.start + word * lineSeconds / 12.0;
            // Dividing by 13 rather than 12 leaves a short gap after each word: in a 3-second line
            // words start 0.25 s apart and last about 0.23 s.
            segment.words.append(Word { spoken, start, start + lineSeconds / 13.0 });
            text.append(spoken);
        }
        segment.text = text.join(QLatin1Char(' '));
        fixture.segments.append(segment);
    }
    // These turns ignore lineCount: 1,000 steps of 7.2 s fill the 7,200 s, with 0.2 s of silence
    // after each.
    for (int turn = 0; turn < 1000; ++turn) {
        fixture.diarizationSegments.append(DiarizationSegment { QUuid::createUuid(), recordingId,
                                                                QStringLiteral("SPEAKER_0%1").arg(turn % 2), turn * 7.2,
                                                                turn * 7.2 + 7.0 });
    }
    return fixture;
}
