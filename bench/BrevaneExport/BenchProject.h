/*
 * Generates one linked project in memory, stage by stage: recordings with their speakers and
 * segments, then codes, then assignments that each join a random segment to a random code, with a
 * quote row derived from each assignment. The order matters, because later stages look up entries
 * in the lists that earlier ones filled. The random picks come from a fixed seed, so the pattern
 * of coding repeats between runs, while the ids are new UUIDs each time.
 */
#pragma once

// A 200-recording project for the export benchmarks: 100,000 segments, 400 speakers, 150 codes in a two-level
// codebook and 20,000 coded excerpts (plus 2,000 rejected suggestions), with their coded-quote rows.

#include <BrevaneExport/CodedQuoteRow.h>
#include <BrevaneExport/Timecode.h>

#include <BrevaneModel/Code.h>
#include <BrevaneModel/CodeAssignment.h>
#include <BrevaneModel/Recording.h>
#include <BrevaneModel/Segment.h>
#include <BrevaneModel/Speaker.h>

#include <QHash>
#include <QRandomGenerator>

namespace BenchProject {

// The lists refer to one another by id, not by pointer, so a returned or copied Project stays
// consistent.
struct Project
{
    QList<Recording> recordings;
    QList<Speaker> speakers;
    QList<Segment> segments;
    QList<Code> codes;
    QList<CodeAssignment> assignments;
    // Runs parallel to assignments: row i is built from assignment i, the rejected ones included.
    QList<CodedQuoteRow> quoteRows;
};

inline Project makeProject()
{
    // Each assignment draws three times, for segment, code and range start. Another draw in
    // between would change the picks that follow it.
    QRandomGenerator random(20'240'601);
    Project project;
    for (int index = 0; index < 200; ++index) {
        Recording recording;
        recording.id = QUuid::createUuid();
        recording.displayName = QStringLiteral("Interview %1").arg(index + 1, 3, 10, QChar(u'0'));
        project.recordings << recording;
        for (int voice = 0; voice < 2; ++voice) {
            project.speakers << Speaker { QUuid::createUuid(), recording.id, QStringLiteral("SPEAKER_0%1").arg(voice),
                                          voice == 0 ? QStringLiteral("Interviewer")
                                                     : QStringLiteral("Participant %1").arg(index + 1),
                                          QStringLiteral("#336699") };
        }
        for (int line = 0; line < 500; ++line) {
            Segment segment;
            segment.id = QUuid::createUuid();
            segment.recordingId = recording.id;
            // Each recording has just added two speakers, so recording 5 owns entries 10 and 11,
            // and its lines alternate between them.
            segment.speakerId = project.speakers.at(index * 2 + line % 2).id;
            segment.start = line * 7.3;
            segment.end = segment.start + 6.9;
            segment.orderIndex = line;
            segment.text = QStringLiteral("We talked about the cost of care, the waiting lists and whether anyone "
                                          "would listen, \"honestly\", line %1.")
                               .arg(line);
            project.segments << segment;
        }
    }
    for (int parent = 0; parent < 30; ++parent) {
        Code code;
        code.id = QUuid::createUuid();
        code.name = QStringLiteral("Theme %1").arg(parent + 1);
        code.colorHex = QStringLiteral("#aa5500");
        code.definition = QStringLiteral("What participants said about theme %1.").arg(parent + 1);
        project.codes << code;
        for (int child = 0; child < 4; ++child) {
            // Copying the parent keeps its colour and definition, so the id, name and parentId
            // have to be replaced afterwards. Each theme is followed by its four children, which
            // makes 30 times 5, or 150 codes.
            Code subcode = code;
            subcode.id = QUuid::createUuid();
            subcode.name = QStringLiteral("Aspect %1.%2").arg(parent + 1).arg(child + 1);
            subcode.parentId = code.id;
            project.codes << subcode;
        }
    }

    // The hashes hold pointers into the project's own lists, so recordings and speakers must not
    // grow from here on. The loop below appends only to assignments and quoteRows.
    QHash<QUuid, const Recording *> recordingById;
    for (const Recording &recording : project.recordings) {
        recordingById.insert(recording.id, &recording);
    }
    QHash<QUuid, const Speaker *> speakerById;
    for (const Speaker &speaker : project.speakers) {
        speakerById.insert(speaker.id, &speaker);
    }
    for (int index = 0; index < 22'000; ++index) {
        // Picks are made with replacement, so a segment can carry several codes or even the same
        // code twice, and both themes and subcodes are chosen.
        const Segment &segment = project.segments.at(random.bounded(qsizetype(project.segments.size())));
        const Code &code = project.codes.at(random.bounded(qsizetype(project.codes.size())));
        CodeAssignment assignment;
        assignment.id = QUuid::createUuid();
        assignment.segmentId = segment.id;
        assignment.codeId = code.id;
        assignment.status = index < 20'000 ? CodeAssignmentStatus::accepted : CodeAssignmentStatus::rejected;
        assignment.source = index < 20'000 ? CodeAssignmentSource::manual : CodeAssignmentSource::aiSuggested;
        if (index >= 20'000) {
            assignment.aiRationale = QStringLiteral("Mentions waiting, twice");
        }
        // Starts range from 0 to 19 and ends from 40 to 59. The first comma of the segment text,
        // at offset 32, therefore lies inside each range, and a comma is a character that makes a
        // CSV field need quoting.
        assignment.rangeStart = random.bounded(20);
        assignment.rangeEnd = assignment.rangeStart + 40;
        project.assignments << assignment;

        // The lookups are dereferenced without a check. They find an entry because each segment
        // took its recording and speaker ids from the same lists that filled the hashes.
        project.quoteRows << CodedQuoteRow { code.name,
                                             assignment.quotedText(segment.text),
                                             recordingById.value(segment.recordingId)->displayName,
                                             Timecode::shortTimecode(segment.start),
                                             speakerById.value(*segment.speakerId)->displayName,
                                             rawValue(assignment.status),
                                             rawValue(assignment.source),
                                             assignment.aiRationale };
    }
    return project;
}

} // namespace BenchProject
