#pragma once

#include "../app/AppTestSupport.h"

#include <app/JobRunner.h>
#include <app/ProjectSession.h>

#include <BrevaneData/SampleProjectSeeder.h>
#include <BrevaneData/SqliteConnection.h>

#include <QCoreApplication>

#include <gmock/gmock.h>

#include <chrono>

// A real project package with the sample interview (one recording, four accepted and one rejected coding), plus
// builders for the findings, recordings and coding a test adds on top.
class FindingsFixture : public testing::Test, public QuilletTest::AppStateFixture
{
protected:
    FindingsFixture()
        : appState(launch())
    {
        EXPECT_TRUE(appState->createProject(packagePath(QStringLiteral("Findings"))));
        sampleRecordingId = SampleProjectSeeder().seed(session().storeForJobs());
        QuilletTest::settle(session());
    }

    ProjectSession &session() const { return *appState->currentSession(); }

    // Accepted assignments of the sample, in the store's order.
    QList<CodeAssignment> acceptedSampleCoding() const
    {
        QList<CodeAssignment> accepted;
        for (const CodeAssignment &assignment : session().fetchAllCodeAssignments())
            if (assignment.status == CodeAssignmentStatus::accepted)
                accepted.append(assignment);
        return accepted;
    }

    Finding addFinding(const QString &title, int minutesAgo = 0, std::optional<QUuid> questionId = std::nullopt)
    {
        const QDateTime when = QDateTime::currentDateTimeUtc().addSecs(-60 * minutesAgo - 3600);
        const Finding finding { QUuid::createUuid(),
                                title,
                                QStringLiteral("Claim of ") + title,
                                questionId,
                                Finding::Status::developing,
                                when,
                                when };
        session().insertFinding(finding);
        return finding;
    }

    FindingEvidence addLink(const QUuid &findingId, const QUuid &assignmentId,
                            FindingEvidence::Role role = FindingEvidence::Role::supports)
    {
        const FindingEvidence link { QUuid::createUuid(), findingId,
                                     assignmentId,        role,
                                     QString(),           QDateTime::currentDateTimeUtc() };
        session().addFindingEvidence(link);
        return link;
    }

    Recording addRecording(const QString &name)
    {
        Recording recording;
        recording.id = QUuid::createUuid();
        recording.displayName = name;
        recording.originalRelpath = QStringLiteral("media/x/original.wav");
        recording.status = RecordingStatus::transcribed;
        recording.createdAt = QDateTime::currentDateTimeUtc();
        recording.updatedAt = recording.createdAt;
        session().insertRecording(recording);
        return recording;
    }

    // One line of `recording` starting at `start`, coded whole with the sample's first code; gives the assignment.
    CodeAssignment addCodedLine(const QUuid &recordingId, double start, const QString &text,
                                CodeAssignmentStatus status = CodeAssignmentStatus::accepted)
    {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const Segment segment { QUuid::createUuid(), recordingId, std::nullopt, start, start + 2, text,
                                qint64(start),       {},          false,        now,   now };
        session().storeForJobs().insertSegment(segment);
        QuilletTest::settle(session());
        CodeAssignment assignment;
        assignment.id = QUuid::createUuid();
        assignment.segmentId = segment.id;
        assignment.codeId = session().fetchAllCodes().first().id;
        assignment.status = status;
        assignment.rangeStart = 0;
        assignment.rangeEnd = text.size();
        assignment.createdAt = now;
        assignment.updatedAt = now;
        session().insertCodeAssignment(assignment);
        return assignment;
    }

    // Runs SQL behind the store's back: planting a failure the next store call meets.
    void executeBehindTheStore(const QByteArray &sql) const
    {
        session().storeForJobs().dbQueue()->write([&](SqliteConnection &db) { db.execute(sql); });
    }

    // Every later write to `table` fails with the store's error.
    void refuseWritesTo(const char *table) const
    {
        for (const char *operation : { "INSERT", "UPDATE", "DELETE" })
            executeBehindTheStore(QByteArray("CREATE TRIGGER refuse_") + operation + "_" + table + " BEFORE "
                                  + operation + " ON \"" + table + "\" BEGIN SELECT RAISE(ABORT, 'disk is full'); END");
    }

    void allowWritesTo(const char *table) const
    {
        for (const char *operation : { "INSERT", "UPDATE", "DELETE" })
            executeBehindTheStore(QByteArray("DROP TRIGGER refuse_") + operation + "_" + table);
    }

    std::unique_ptr<AppState> appState;
    QUuid sampleRecordingId;
};
