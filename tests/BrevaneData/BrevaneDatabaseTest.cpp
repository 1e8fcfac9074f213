/*
 * Checks the store's basic contract for projects, recordings, diarization turns, segments and
 * speakers: the exact text each column holds, and how missing, duplicate and damaged rows are
 * reported. Tests write through the typed calls on m_database, look at the columns with queryText,
 * and use execute to plant rows or damage that the typed calls would not produce. In the tests of
 * missing rows, a fetch gives an empty result, a delete returns false and an update throws
 * RecordNotFoundError. Later tests cover reads and writes that span tables, such as the transcript
 * of a recording and the merging of two speakers.
 */
#include "StoreFixture.h"

#include <BrevaneData/DataConversionError.h>
#include <BrevaneData/RecordNotFoundError.h>
#include <BrevaneData/SpeakerMergeError.h>
#include <BrevaneData/SqliteError.h>

#include <BrevaneModel/ModelDataError.h>

#include <cmath>
#include <limits>

using testing::UnorderedElementsAre;

namespace {

class BrevaneDatabaseTest : public StoreFixture
{
};

TEST_F(BrevaneDatabaseTest, saveProjectLeavesExactlyOneRowWithSortedCompactSettings)
{
    EXPECT_FALSE(m_database.fetchProject().has_value());
    // Two rows are planted so that saving has to clear the table. Updating or adding a single row
    // would leave a count other than 1.
    execute("INSERT INTO project VALUES ('A', '', '{}'), ('B', '', '{}')");

    const Project project { QStringLiteral("Study"),
                            QStringLiteral("Notes"),
                            { { QStringLiteral("zeta"), QStringLiteral("a/b") },
                              { QStringLiteral("alpha"), QStringLiteral("\"x\"") } } };
    m_database.saveProject(project);

    EXPECT_EQ(count("project"), 1);
    // The settings were given as zeta, alpha and are stored as alpha, zeta, without spaces. The
    // slash in a/b is written as \/ and the quotes around x as \", and the fetch below must undo
    // both.
    EXPECT_EQ(queryText("SELECT settings FROM project"), QStringLiteral(R"({"alpha":"\"x\"","zeta":"a\/b"})"));
    EXPECT_EQ(m_database.fetchProject(), project);

    // Saving again replaces the settings as a whole and does not merge them: zeta and alpha are
    // gone. An empty map is stored as {}, not as NULL.
    m_database.saveProject(Project { QStringLiteral("Other"), QString(), {} });
    EXPECT_EQ(queryText("SELECT settings FROM project"), QStringLiteral("{}"));
    EXPECT_EQ(m_database.fetchProject()->settings.size(), 0);
}

TEST_F(BrevaneDatabaseTest, aRecordingIsStoredInTheExactColumnFormsAndReadsBackEqual)
{
    // The lower-case letters in this id let the query below show that ids are stored in upper case
    // and without braces.
    Recording stored = recording(QUuid::fromString(QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e")));
    stored.status = RecordingStatus::transcribed;
    stored.sourceKind = SourceKind::video;
    stored.createdAt = at(9, 30, 0, 250);
    stored.language = QStringLiteral("en");
    m_database.insertRecording(stored);

    // The time 9:30:00 plus 250 ms becomes "2024-05-01 09:30:00.250", with a space and three
    // decimals. typeof shows that the duration is stored as a number. The unset model goes through
    // quote(), because joining a bare NULL with || would turn the whole result into NULL.
    EXPECT_EQ(
        queryText("SELECT id || '|' || projectId || '|' || sourceKind || '|' || status || '|' || createdAt || '|' "
                  "|| typeof(durationSeconds) || '|' || quote(model) FROM recording"),
        QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E|00000000-0000-4000-8000-000000000999|video|"
                       "transcribed|2024-05-01 09:30:00.250|real|NULL"));
    EXPECT_EQ(m_database.fetchRecording(stored.id), stored);
    EXPECT_THAT(m_database.fetchAllRecordings(), testing::ElementsAre(stored));
}

TEST_F(BrevaneDatabaseTest, singleTableOperationsReportMissingAndDuplicateRows)
{
    const Recording first = recording(id(1));
    EXPECT_TRUE(m_database.fetchAllRecordings().isEmpty());
    m_database.insertRecording(first);

    Recording duplicate = first;
    duplicate.displayName = QStringLiteral("Duplicate");
    // Caught by hand because the type alone is not enough: the error must also say that it is a
    // constraint violation, so that callers can tell a taken key from other database failures.
    try {
        m_database.insertRecording(duplicate);
        FAIL() << "a second row with the same key was inserted";
    } catch (const SqliteError &error) {
        EXPECT_TRUE(error.isConstraintViolation());
    }
    // The name is still the original one, so an insert does not replace a row with the same key.
    EXPECT_EQ(m_database.fetchRecording(first.id), first);

    // An update of a missing row throws and does not create it, as the count of 1 confirms.
    // Callers that want a new row have to insert it.
    EXPECT_THROW(m_database.updateRecording(recording(id(2))), RecordNotFoundError);
    EXPECT_EQ(count("recording"), 1);
    EXPECT_FALSE(m_database.fetchRecording(id(2)).has_value());
    EXPECT_FALSE(m_database.deleteRecording(id(2)));
    EXPECT_TRUE(m_database.deleteRecording(first.id));
    EXPECT_FALSE(m_database.deleteRecording(first.id));
}

// One row that does not read back fails the whole read: nothing is skipped and nothing partial is returned.
TEST_F(BrevaneDatabaseTest, aDamagedRowFailsTheWholeRead)
{
    struct Damage
    {
        const char *column;
        const char *value;
    };
    // The values carry their own SQL quotes because they are pasted into the statement.
    // 'Transcribed' fails by its capital letter, the first date by its T and Z, and '2024-02-30
    // 00:00:00.000' has the right form but names a day that does not exist.
    for (const Damage damage :
         { Damage { "status", "'Transcribed'" }, Damage { "id", "'not-a-uuid'" },
           Damage { "createdAt", "'2024-05-01T09:30:00Z'" }, Damage { "updatedAt", "'2024-02-30 00:00:00.000'" } }) {
        // Damage from the previous case would make the next read throw whatever its own column
        // did, so each case starts from two good rows.
        execute("DELETE FROM recording");
        m_database.insertRecording(recording(id(1)));
        m_database.insertRecording(recording(id(2)));
        // The id is compared as text, so it must be written as it is stored, in upper case without
        // braces. Only row 2 is damaged; row 1 stays readable, and the read must throw all the
        // same.
        execute(QByteArray("UPDATE recording SET ") + damage.column + " = " + damage.value + " WHERE id = '"
                + id(2).toString(QUuid::WithoutBraces).toUpper().toLatin1() + "'");
        EXPECT_THROW(m_database.fetchAllRecordings(), DataConversionError) << damage.column;
    }
}

// A damaged value is refused with a message that says where it is: table, column and row.
TEST_F(BrevaneDatabaseTest, aValueThatDoesNotReadNamesItsTableColumnAndRow)
{
    m_database.insertRecording(recording(id(1)));
    m_database.insertSegment(segment(id(2), id(1), 0));
    struct Damage
    {
        const char *sql;
        const char *where;
        const char *problem;
    };
    const QString prefix = QStringLiteral("The project holds a value that cannot be read: ");
    // SQLite keeps 'abc' in a numeric column as text, so it is the read that has to notice it. The
    // two wordsJSON cases differ: one is valid JSON with text where a number belongs, the other is
    // cut off. Both give the same message, whose expected part stops at the bracket because
    // details of the problem follow.
    for (const Damage damage : {
             Damage { "UPDATE recording SET durationSeconds = 'abc'", "recording.durationSeconds (row %1)",
                      " is not a number." },
             Damage { "UPDATE segment SET orderIndex = 'first'", "segment.orderIndex (row %2)", " is not a number." },
             Damage { R"(UPDATE segment SET wordsJSON = '[{"text":"a","start":"x","end":1}]')",
                      "segment.wordsJSON (row %2)", " does not hold the JSON it should (" },
             Damage { "UPDATE segment SET wordsJSON = '[{'", "segment.wordsJSON (row %2)",
                      " does not hold the JSON it should (" },
         }) {
        execute(damage.sql);
        // %1 stands for the recording and %2 for the segment. QString::arg would fill the lowest
        // marker present, so its first value would land in a text that has only %2; replace keeps
        // each marker tied to its own id.
        const QString where = QString::fromUtf8(damage.where)
                                  .replace(QStringLiteral("%1"), id(1).toString(QUuid::WithoutBraces).toUpper())
                                  .replace(QStringLiteral("%2"), id(2).toString(QUuid::WithoutBraces).toUpper());
        try {
            // Both reads share one try block. Damage to the recording makes the first one throw;
            // with damage to the segment the first succeeds and the second throws.
            m_database.fetchRecording(id(1));
            m_database.fetchAllSegments();
            ADD_FAILURE() << damage.sql;
        } catch (const DataConversionError &error) {
            EXPECT_TRUE(error.message().startsWith(prefix + where + QString::fromUtf8(damage.problem)))
                << error.message().toStdString();
        }
        // Puts good rows back for the next case, because damage left in the recording would stop
        // the first read before the segment is reached.
        execute("DELETE FROM recording");
        execute("DELETE FROM segment");
        m_database.insertRecording(recording(id(1)));
        m_database.insertSegment(segment(id(2), id(1), 0));
    }
}

TEST_F(BrevaneDatabaseTest, diarizationTurnsRoundTrip)
{
    const DiarizationSegment turn { id(1), id(9), QStringLiteral("SPEAKER_01"), 1.25, 3.5 };
    m_database.insertDiarizationSegment(turn);
    EXPECT_THAT(m_database.fetchAllDiarizationSegments(), testing::ElementsAre(turn));
    DiarizationSegment changed = turn;
    changed.end = 4.0;
    m_database.updateDiarizationSegment(changed);
    EXPECT_EQ(m_database.fetchDiarizationSegment(turn.id), changed);
    EXPECT_TRUE(m_database.deleteDiarizationSegment(turn.id));
    EXPECT_FALSE(m_database.deleteDiarizationSegment(turn.id));
}

TEST_F(BrevaneDatabaseTest, segmentWordsAreStoredAsSortedCompactJson)
{
    Segment line = segment(id(1), id(9), 0);
    line.speakerId = id(5);
    line.words = { Word { QStringLiteral("and/or"), 1.5, 2.0 }, Word { QStringLiteral("\"quoted\""), 2.25, 3.0 } };
    line.edited = true;
    m_database.insertSegment(line);
    Segment bare = segment(id(2), id(9), 1);
    m_database.insertSegment(bare);

    // Keys are sorted within each word, so end comes before start and text, while the words keep
    // their order. Whole numbers lose their decimals: 2.0 is stored as 2, but 1.5 stays 1.5.
    EXPECT_EQ(queryText("SELECT wordsJSON FROM segment WHERE orderIndex = 0"),
              QStringLiteral(R"([{"end":2,"start":1.5,"text":"and\/or"},{"end":3,"start":2.25,"text":"\"quoted\""}])"));
    // A segment without words stores an empty array, not NULL. Together with edited as 0 and the
    // missing speaker as NULL, that reads "[]0NULL".
    EXPECT_EQ(queryText("SELECT wordsJSON || edited || quote(speakerId) FROM segment WHERE orderIndex = 1"),
              QStringLiteral("[]0NULL"));
    EXPECT_THAT(m_database.fetchAllSegments(), UnorderedElementsAre(line, bare));

    // An emptied optional must be written as NULL. An update that skipped unset fields would leave
    // speaker 5 on the line.
    line.speakerId.reset();
    m_database.updateSegment(line);
    EXPECT_EQ(queryText("SELECT quote(speakerId) FROM segment WHERE orderIndex = 0"), QStringLiteral("NULL"));
    EXPECT_EQ(m_database.fetchSegment(line.id), line);
}

TEST_F(BrevaneDatabaseTest, aWordTimeThatIsNotFiniteIsRefusedAndNothingIsWritten)
{
    Segment line = segment(id(1), id(9), 0);
    // JSON has no way to write NaN, so the words cannot be stored. The insert throws before a row
    // exists, and no segment with missing or altered words is left behind.
    line.words = { Word { QStringLiteral("x"), std::numeric_limits<double>::quiet_NaN(), 1.0 } };
    EXPECT_THROW(m_database.insertSegment(line), ModelDataError);
    EXPECT_EQ(count("segment"), 0);
}

TEST_F(BrevaneDatabaseTest, damagedWordsFailTheSegmentRead)
{
    m_database.insertSegment(segment(id(1), id(9), 0));
    // This is well-formed JSON, but the word has no "end". The read must fail and not fill in a
    // time of its own.
    execute(R"(UPDATE segment SET wordsJSON = '[{"start":1,"text":"x"}]')");
    EXPECT_ANY_THROW(m_database.fetchAllSegments());
}

TEST_F(BrevaneDatabaseTest, segmentOperationsOnMissingRows)
{
    EXPECT_TRUE(m_database.fetchAllSegments().isEmpty());
    EXPECT_FALSE(m_database.deleteSegment(id(1)));
    EXPECT_THROW(m_database.updateSegment(segment(id(1), id(9), 0)), RecordNotFoundError);
}

TEST_F(BrevaneDatabaseTest, fetchContextGivesTheNeighboursWithinTheRecording)
{
    for (int index = 0; index < 3; ++index)
        m_database.insertSegment(segment(id(index + 1), id(9), index));
    m_database.insertSegment(segment(id(10), id(8), 1));

    const SegmentContext middle = m_database.fetchContext(id(2));
    EXPECT_EQ(middle.previous->id, id(1));
    EXPECT_EQ(middle.next->id, id(3));
    const SegmentContext first = m_database.fetchContext(id(1));
    EXPECT_FALSE(first.previous.has_value());
    EXPECT_EQ(first.next->id, id(2));
    // An unknown segment gives a context with both sides empty and no error, so the result alone
    // does not tell it apart from the only line of a recording.
    const SegmentContext missing = m_database.fetchContext(id(77));
    EXPECT_FALSE(missing.previous.has_value() || missing.next.has_value());
}

TEST_F(BrevaneDatabaseTest, aTranscriptReadTakesOneRecordingInReadingOrder)
{
    // Stored out of order, with a second recording's lines in between.
    for (const int index : { 2, 0, 1 })
        m_database.insertSegment(segment(id(index + 1), id(9), index));
    m_database.insertSegment(segment(id(10), id(8), 0));
    m_database.insertSpeaker(speaker(id(20), id(9)));
    m_database.insertSpeaker(speaker(id(21), id(8)));
    m_database.insertCode(code(id(30)));
    m_database.insertCodeAssignment(assignment(id(40), id(2), id(30)));
    m_database.insertCodeAssignment(assignment(id(41), id(10), id(30)));

    const RecordingTranscript transcript = m_database.fetchTranscript(id(9));
    QList<QUuid> order;
    for (const Segment &line : transcript.segments)
        order.append(line.id);
    // The lines were inserted as 3, 1, 2 and must come back by orderIndex as 1, 2, 3.
    EXPECT_EQ(order, (QList<QUuid> { id(1), id(2), id(3) }));
    ASSERT_EQ(transcript.speakers.size(), 1);
    EXPECT_EQ(transcript.speakers.first().id, id(20));
    ASSERT_EQ(transcript.assignments.size(), 1);
    EXPECT_EQ(transcript.assignments.first().id, id(40));
    EXPECT_EQ(m_database.fetchRecordingSegments(id(9)), transcript.segments);
    EXPECT_EQ(m_database.fetchRecordingCodeAssignments(id(8)).first().id, id(41));
    EXPECT_EQ(m_database.fetchRecordingSpeakers(id(8)).first().id, id(21));
    EXPECT_TRUE(m_database.fetchTranscript(id(77)).segments.isEmpty());
}

TEST_F(BrevaneDatabaseTest, mergingASpeakerMovesItsLinesAndRemovesIt)
{
    m_database.insertSpeaker(speaker(id(1), id(9)));
    m_database.insertSpeaker(speaker(id(2), id(9)));
    // One line belongs to the source, one to the target and one to nobody. Only the first may
    // change, and in nothing but its speaker.
    Segment ofSource = segment(id(11), id(9), 0);
    ofSource.speakerId = id(1);
    Segment ofTarget = segment(id(12), id(9), 1);
    ofTarget.speakerId = id(2);
    const Segment withoutSpeaker = segment(id(13), id(9), 2);
    for (const Segment &line : { ofSource, ofTarget, withoutSpeaker })
        m_database.insertSegment(line);

    m_database.mergeSpeaker(id(1), id(2));

    Segment moved = ofSource;
    moved.speakerId = id(2);
    EXPECT_THAT(m_database.fetchAllSegments(), UnorderedElementsAre(moved, ofTarget, withoutSpeaker));
    EXPECT_THAT(m_database.fetchAllSpeakers(), testing::ElementsAre(speaker(id(2), id(9))));

    EXPECT_EQ(SpeakerMergeError(SpeakerMergeError::Case::sameSpeaker).message(), BrevaneDataError::genericMessage());
    // Speaker 2 exists, so it is the equal ids that are refused. Carried out, such a merge would
    // remove the very speaker that the lines point to.
    try {
        m_database.mergeSpeaker(id(2), id(2));
        FAIL();
    } catch (const SpeakerMergeError &error) {
        EXPECT_EQ(error, SpeakerMergeError(SpeakerMergeError::Case::sameSpeaker));
    }
    // The first merge removed speaker 1, so repeating it now fails as notFound, although the
    // target is still there.
    try {
        m_database.mergeSpeaker(id(1), id(2));
        FAIL();
    } catch (const SpeakerMergeError &error) {
        EXPECT_EQ(error, SpeakerMergeError(SpeakerMergeError::Case::notFound));
    }
}

TEST_F(BrevaneDatabaseTest, speakerRenameRewritesTheRow)
{
    Speaker stored = speaker(id(1), id(9));
    m_database.insertSpeaker(stored);
    stored.displayName = QStringLiteral("Interviewer");
    m_database.updateSpeaker(stored);
    EXPECT_EQ(m_database.fetchSpeaker(stored.id), stored);
    EXPECT_THROW(m_database.updateSpeaker(speaker(id(2), id(9))), RecordNotFoundError);
    EXPECT_TRUE(m_database.deleteSpeaker(stored.id));
    EXPECT_FALSE(m_database.deleteSpeaker(stored.id));
}

} // namespace
