/*
 * Gives tests a real project on disk, helpers that fill it with inquiry records, and an autosave
 * countdown that moves only when told to. The add helpers build a record, hand it to the base
 * fixture's add and return it, so a test can go on with its id. Record times are minutes after one
 * fixed moment, which makes orderings by time predictable. Refused writes come from triggers in
 * the database itself, so the error travels through the store and the session as a real one does.
 */
#pragma once

#include "../ProjectFixture.h"

#include <BrevaneData/DatabaseQueue.h>
#include <BrevaneModel/AutosaveTimer.h>

#include <gtest/gtest.h>

namespace QuilletTest {

// An autosave countdown the test fires by hand.
class ManualTimer : public AutosaveTimer
{
public:
    // The duration is ignored, so no time has to pass in a test. Starting again replaces the
    // earlier callback: at most one is pending.
    void start(std::chrono::milliseconds, std::function<void()> timeout) override { m_timeout = std::move(timeout); }
    void cancel() override { m_timeout = nullptr; }
    bool isActive() const override { return bool(m_timeout); }
    void fire()
    {
        // Leaves fire() on failure, since calling an empty std::function would throw.
        ASSERT_TRUE(isActive());
        // Taken out and cleared before the call, so that a callback which starts the timer again
        // keeps its new countdown. Clearing afterwards would wipe it.
        auto timeout = std::move(m_timeout);
        m_timeout = nullptr;
        timeout();
    }

private:
    std::function<void()> m_timeout;
};

// A real package seeded with the sample interview, plus helpers that add the inquiry material the tests need. Each
// helper returns once the session has announced its write, so the screens a test has open show it.
class InquiryFixture : public ProjectFixture
{
public:
    InquiryFixture()
        : ProjectFixture(QStringLiteral("Study"), true)
        , sampleRecording(seedSample())
    { }

    // Updates of `table` fail as on a full disk, until restored.
    void failUpdatesOf(const char *table) const
    {
        // ABORT undoes the failing statement and puts the text 'disk full' in its error. Inserts
        // and deletes still go through. The trigger is named after the table, so a second call for
        // the same table needs a restore in between.
        execute(QByteArray("CREATE TRIGGER fail_") + table + " BEFORE UPDATE ON " + table
                + " BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    }
    void restoreUpdatesOf(const char *table) const { execute(QByteArray("DROP TRIGGER fail_") + table); }
    void failMemoWrites() const { failUpdatesOf("research_memo"); }
    void restoreMemoWrites() const { restoreUpdatesOf("research_memo"); }

    // at(1) is 09:01 and at(90) is 10:30 on the same day, in local time.
    static QDateTime at(int minutes) { return QDateTime(QDate(2026, 3, 1), QTime(9, 0)).addSecs(minutes * 60); }

    Recording addRecording(const QString &name)
    {
        Recording recording = newRecording(name);
        recording.durationSeconds = 60;
        return add(recording);
    }
    void setCaseLabel(const QUuid &recordingId, const QString &label)
    {
        InterviewProfile profile;
        profile.recordingId = recordingId;
        profile.caseLabel = label;
        profile.updatedAt = QDateTime::currentDateTimeUtc();
        session().saveInterviewProfile(profile);
    }
    ResearchQuestion addQuestion(const QString &text, const QString &focus = {}, int minutes = 0)
    {
        return add(ResearchQuestion { QUuid::createUuid(), text, focus, at(minutes), at(minutes) });
    }
    Finding addFinding(const QString &title, const std::optional<QUuid> &questionId = std::nullopt,
                       Finding::Status status = Finding::Status::developing, int minutes = 0)
    {
        Finding finding = newFinding(title, at(minutes));
        finding.researchQuestionId = questionId;
        finding.status = status;
        return add(finding);
    }
    ResearchMemo addMemo(const QString &title, int minutes, const QString &body = {})
    {
        return add(newMemo(title, body, at(minutes)));
    }
    ResearchMemo storedMemo(const QUuid &id) const
    {
        for (const ResearchMemo &memo : store().fetchAllResearchMemos()) {
            if (memo.id == id)
                return memo;
        }
        // The failure is recorded and an empty memo returned, so the calling test runs on and its
        // own checks may fail as well.
        ADD_FAILURE() << "no memo " << id.toString().toStdString();
        return {};
    }

    // A new interview whose lines are each coded whole with one code; accepted unless said otherwise. The lines
    // start at 5, 10, 15 … seconds.
    QList<CodeAssignment> addCodedInterview(const QString &name, const QStringList &texts,
                                            CodeAssignmentStatus status = CodeAssignmentStatus::accepted)
    {
        const Recording recording = addRecording(name);
        const QList<Segment> lines = addTranscript(recording.id, newLines(recording.id, texts, 5, 5, 2));
        const Code code = add(newCode(QStringLiteral("Code of ") + name));
        QList<CodeAssignment> assignments;
        for (const Segment &line : lines)
            assignments.append(add(newAssignment(line.id, code.id, 0, line.text.size(), status)));
        lastRecording = recording;
        return assignments;
    }
    FindingEvidence link(const Finding &finding, const CodeAssignment &assignment,
                         FindingEvidence::Role role = FindingEvidence::Role::supports)
    {
        const FindingEvidence evidence = newEvidence(finding.id, assignment.id, role);
        add(evidence);
        return evidence;
    }

    QUuid sampleRecording;
    // Set by addCodedInterview and overwritten by its next call; copy it before adding a second
    // interview.
    Recording lastRecording;
};

} // namespace QuilletTest
