#pragma once

#include "../ProjectFixture.h"

#include <app/JobRunner.h>

#include <QCoreApplication>

#include <gmock/gmock.h>

#include <chrono>

// A real project package with the sample interview (one recording, four accepted and one rejected coding), plus
// builders for the findings, recordings and coding a test adds on top.
class FindingsFixture : public testing::Test, public QuilletTest::ProjectFixture
{
protected:
    FindingsFixture()
        : ProjectFixture(QStringLiteral("Findings"))
        , sampleRecordingId(seedSample())
    { }

    // Accepted assignments of the sample, in the store's order.
    QList<CodeAssignment> acceptedSampleCoding() const
    {
        QList<CodeAssignment> accepted;
        for (const CodeAssignment &assignment : store().fetchAllCodeAssignments())
            if (assignment.status == CodeAssignmentStatus::accepted)
                accepted.append(assignment);
        return accepted;
    }

    Finding addFinding(const QString &title, int minutesAgo = 0, std::optional<QUuid> questionId = std::nullopt)
    {
        Finding finding = newFinding(title, QDateTime::currentDateTimeUtc().addSecs(-60 * minutesAgo - 3600));
        finding.researchQuestionId = questionId;
        return add(finding);
    }

    FindingEvidence addLink(const QUuid &findingId, const QUuid &assignmentId,
                            FindingEvidence::Role role = FindingEvidence::Role::supports)
    {
        const FindingEvidence link = newEvidence(findingId, assignmentId, role);
        add(link);
        return link;
    }

    Recording addRecording(const QString &name)
    {
        Recording recording = newRecording(name);
        recording.durationSeconds = 0;
        return add(recording);
    }

    // One line of `recording` starting at `start`, coded whole with the sample's first code; gives the assignment.
    CodeAssignment addCodedLine(const QUuid &recordingId, double start, const QString &text,
                                CodeAssignmentStatus status = CodeAssignmentStatus::accepted)
    {
        Segment segment = newLines(recordingId, { text }, start, 0, 2).first();
        segment.orderIndex = qint64(start);
        store().insertSegment(segment);
        QuilletTest::settle(session());
        return add(newAssignment(segment.id, store().fetchAllCodes().first().id, 0, text.size(), status));
    }

    // Every later write to `table` fails with the store's error.
    void refuseWritesTo(const char *table) const
    {
        for (const char *operation : { "INSERT", "UPDATE", "DELETE" })
            execute(QByteArray("CREATE TRIGGER refuse_") + operation + "_" + table + " BEFORE " + operation + " ON \""
                    + table + "\" BEGIN SELECT RAISE(ABORT, 'disk is full'); END");
    }

    void allowWritesTo(const char *table) const
    {
        for (const char *operation : { "INSERT", "UPDATE", "DELETE" })
            execute(QByteArray("DROP TRIGGER refuse_") + operation + "_" + table);
    }

    QUuid sampleRecordingId;
};
