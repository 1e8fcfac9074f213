/*
 * Times the project store on real SQLite files: writing, reading, opening, editing and deleting a
 * two-hour interview. The benchmarks share one fixture in memory, but each works in a temporary
 * folder of its own, so none sees another's rows. Preparation runs before the loop or while the
 * timer is paused. Where an operation changes the rows the next iteration needs, that iteration
 * gets a new database or the change is undone first. Each loop body that pauses the timer resumes
 * it before ending, because the library expects a running timer when the loop finishes.
 */
#include "TranscriptFixture.h"

#include <BrevaneData/BrevaneDatabase.h>
#include <BrevaneData/CodeAssignmentRecord.h>
#include <BrevaneData/ColumnText.h>
#include <BrevaneData/QProjectBundle.h>
#include <BrevaneData/WordsColumn.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>

namespace {

// Built on the first call and then shared, so ids stay equal across benchmarks and iterations.
// Callers reach it before their loop starts, which keeps the building out of the measured time.
const TranscriptFixture &interview()
{
    static const TranscriptFixture fixture = TranscriptFixture::twoHourInterview();
    return fixture;
}

// The fixture's ids repeat, so each iteration writes to an empty file: store-0.sqlite,
// store-1.sqlite and so on. Numbering can restart at 0 in each benchmark run because the folder is
// new as well.
QString freshDatabasePath(const QTemporaryDir &folder, int64_t iteration)
{
    return folder.filePath(QStringLiteral("store-%1.sqlite").arg(iteration));
}

// The store's own write of a first transcription: segments, speakers and turns and the status, one transaction.
void writeTranscriptThroughTheStore(benchmark::State &state)
{
    const TranscriptFixture &fixture = interview();
    QTemporaryDir folder;
    int64_t iteration = 0;
    for (auto _ : state) {
        // Creating the file with its tables and inserting the recording are left out; the commit
        // needs that recording but is measured alone.
        state.PauseTiming();
        const BrevaneDatabase database(freshDatabasePath(folder, iteration++));
        database.insertRecording(fixture.recording);
        state.ResumeTiming();
        database.commitTranscriptionResult(fixture.recording.id, fixture.segments, fixture.speakers,
                                           fixture.diarizationSegments);
    }
}
BENCHMARK(writeTranscriptThroughTheStore)->Unit(benchmark::kMillisecond);

// The same rows with every column text prepared beforehand, one prepared statement per table, one transaction:
// the floor that the store's conversions and checks are measured against.
void writeTranscriptBaseline(benchmark::State &state)
{
    const TranscriptFixture &fixture = interview();
    // Owns the encoded bytes of one row. The statements below bind pointers into these arrays, so
    // the rows must stay alive and unchanged until their step has run.
    struct SegmentRow
    {
        QByteArray id, recordingId, speakerId, text, words, createdAt, updatedAt;
        double start, end;
        qint64 orderIndex;
    };
    std::vector<SegmentRow> segmentRows;
    for (const Segment &segment : fixture.segments) {
        // The speaker id and both dates are dereferenced without a test, so every fixture segment
        // must have a speaker and dates that convert.
        segmentRows.push_back({ ColumnText::uuid(segment.id), ColumnText::uuid(segment.recordingId),
                                ColumnText::uuid(*segment.speakerId), segment.text.toUtf8(),
                                WordsColumn::encode(segment.words), *ColumnText::date(segment.createdAt),
                                *ColumnText::date(segment.updatedAt), segment.start, segment.end, segment.orderIndex });
    }
    // The order id, recording, cluster label, display name, colour is also the table's column
    // order, since the insert below names no columns.
    std::vector<std::array<QByteArray, 5>> speakerRows;
    for (const Speaker &speaker : fixture.speakers) {
        speakerRows.push_back({ ColumnText::uuid(speaker.id), ColumnText::uuid(speaker.recordingId),
                                speaker.clusterLabel.toUtf8(), speaker.displayName.toUtf8(),
                                speaker.colorHex.toUtf8() });
    }
    // Holds only the three text columns; start and end are later read from the fixture at the same
    // index, so both lists must keep the same order.
    std::vector<std::array<QByteArray, 3>> turnRows;
    for (const DiarizationSegment &turn : fixture.diarizationSegments)
        turnRows.push_back(
            { ColumnText::uuid(turn.id), ColumnText::uuid(turn.recordingId), turn.clusterLabel.toUtf8() });

    // SQLITE_STATIC tells SQLite not to copy the text, which keeps copying out of the baseline.
    // Parameter indexes start at 1, hence the column + 1 in the loops below.
    const auto bindText = [](sqlite3_stmt *statement, int index, const QByteArray &text) {
        sqlite3_bind_text(statement, index, text.constData(), int(text.size()), SQLITE_STATIC);
    };
    QTemporaryDir folder;
    int64_t iteration = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString path = freshDatabasePath(folder, iteration++);
        {
            // Opening the file through the store once creates the tables that the raw statements
            // insert into. The inner scope closes it again before the plain connection opens.
            const BrevaneDatabase migrated(path);
        }
        sqlite3 *db = nullptr;
        sqlite3_open(path.toUtf8().constData(), &db);
        state.ResumeTiming();

        // Takes the write lock at the start. From here to COMMIT everything is timed, including
        // preparing the three statements.
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_stmt *insertSegment = nullptr;
        sqlite3_prepare_v2(db,
                           "INSERT INTO segment (id, recordingId, speakerId, start, \"end\", text, orderIndex, "
                           "wordsJSON, edited, createdAt, updatedAt) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                           -1, &insertSegment, nullptr);
        for (const SegmentRow &row : segmentRows) {
            bindText(insertSegment, 1, row.id);
            bindText(insertSegment, 2, row.recordingId);
            bindText(insertSegment, 3, row.speakerId);
            sqlite3_bind_double(insertSegment, 4, row.start);
            sqlite3_bind_double(insertSegment, 5, row.end);
            bindText(insertSegment, 6, row.text);
            sqlite3_bind_int64(insertSegment, 7, row.orderIndex);
            bindText(insertSegment, 8, row.words);
            sqlite3_bind_int64(insertSegment, 9, 0);
            bindText(insertSegment, 10, row.createdAt);
            bindText(insertSegment, 11, row.updatedAt);
            sqlite3_step(insertSegment);
            // A statement must be reset before it can run again. Its old bindings survive the
            // reset, but the next row overwrites all eleven.
            sqlite3_reset(insertSegment);
        }
        sqlite3_finalize(insertSegment);
        sqlite3_stmt *insertSpeaker = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO speaker VALUES (?, ?, ?, ?, ?)", -1, &insertSpeaker, nullptr);
        for (const auto &row : speakerRows) {
            for (int column = 0; column < 5; ++column)
                bindText(insertSpeaker, column + 1, row[size_t(column)]);
            sqlite3_step(insertSpeaker);
            sqlite3_reset(insertSpeaker);
        }
        sqlite3_finalize(insertSpeaker);
        sqlite3_stmt *insertTurn = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO diarization_segment VALUES (?, ?, ?, ?, ?)", -1, &insertTurn, nullptr);
        for (size_t index = 0; index < turnRows.size(); ++index) {
            for (int column = 0; column < 3; ++column)
                bindText(insertTurn, column + 1, turnRows[index][size_t(column)]);
            // Parameters 4 and 5 are numbers and need no text conversion, so they come straight
            // from the fixture.
            sqlite3_bind_double(insertTurn, 4, fixture.diarizationSegments[qsizetype(index)].start);
            sqlite3_bind_double(insertTurn, 5, fixture.diarizationSegments[qsizetype(index)].end);
            sqlite3_step(insertTurn);
            sqlite3_reset(insertTurn);
        }
        // All three statements are finalized before the close below; sqlite3_close refuses to
        // close a connection that still has open statements.
        sqlite3_finalize(insertTurn);
        // Stays inside the timed part, because committing is where the rows reach the database
        // file.
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);

        state.PauseTiming();
        sqlite3_close(db);
        state.ResumeTiming();
    }
}
BENCHMARK(writeTranscriptBaseline)->Unit(benchmark::kMillisecond);

// What the transcript editor does when it opens a recording: every line with its words, then its own lines.
void readRecordingSegments(benchmark::State &state)
{
    const TranscriptFixture &fixture = interview();
    QTemporaryDir folder;
    const BrevaneDatabase database(folder.filePath(QStringLiteral("read.sqlite")));
    database.insertRecording(fixture.recording);
    database.commitTranscriptionResult(fixture.recording.id, fixture.segments, fixture.speakers,
                                       fixture.diarizationSegments);
    for (auto _ : state) {
        // Fetches the lines of the whole project and filters afterwards. Only one recording is
        // stored here, so the result shows decoding and scanning, not the cost of discarding other
        // recordings' lines.
        QList<Segment> lines = database.fetchAllSegments();
        lines.removeIf([&](const Segment &segment) { return segment.recordingId != fixture.recording.id; });
        benchmark::DoNotOptimize(lines);
    }
}
BENCHMARK(readRecordingSegments)->Unit(benchmark::kMillisecond);

void createAndMigrateNewProject(benchmark::State &state)
{
    QTemporaryDir folder;
    int64_t iteration = 0;
    const Project project { QStringLiteral("Study"), QString(), {} };
    for (auto _ : state) {
        // Each iteration needs a path not used before: Study-0.qproj, Study-1.qproj and so on. The
        // bundle is also destroyed inside the timed loop.
        const QProjectBundle bundle = QProjectBundle::create(
            folder.filePath(QStringLiteral("Study-%1.qproj").arg(iteration++)), project, QStringLiteral("0.1.0"));
        benchmark::DoNotOptimize(bundle.meta());
    }
}
BENCHMARK(createAndMigrateNewProject)->Unit(benchmark::kMillisecond);

void openProjectWithFiftyTranscribedRecordings(benchmark::State &state)
{
    QTemporaryDir folder;
    const QString root = folder.filePath(QStringLiteral("Large.qproj"));
    {
        // The filling bundle lives in its own scope, so it is gone before the first timed open of
        // the same path.
        const QProjectBundle bundle
            = QProjectBundle::create(root, Project { QStringLiteral("Large"), QString(), {} }, QStringLiteral("0.1.0"));
        for (int index = 0; index < 50; ++index) {
            // Builds a new fixture for each recording; the shared one would bring the same ids
            // fifty times.
            const TranscriptFixture fixture = TranscriptFixture::twoHourInterview();
            bundle.database().insertRecording(fixture.recording);
            bundle.database().commitTranscriptionResult(fixture.recording.id, fixture.segments, fixture.speakers,
                                                        fixture.diarizationSegments);
        }
    }
    for (auto _ : state) {
        const QProjectBundle bundle = QProjectBundle::open(root);
        benchmark::DoNotOptimize(bundle.meta());
    }
}
BENCHMARK(openProjectWithFiftyTranscribedRecordings)->Unit(benchmark::kMillisecond);

// A project holding the two-hour interview, every line coded whole once.
struct CodedInterview
{
    // Must stay declared before the database: members are built in order and destroyed in reverse,
    // so the folder exists when the file is created and is removed only after the database has
    // closed.
    QTemporaryDir folder;
    BrevaneDatabase database { folder.filePath(QStringLiteral("coded.sqlite")) };

    CodedInterview()
    {
        const TranscriptFixture &fixture = interview();
        database.insertRecording(fixture.recording);
        database.commitTranscriptionResult(fixture.recording.id, fixture.segments, fixture.speakers,
                                           fixture.diarizationSegments);
        const QUuid codeId = QUuid::createUuid();
        const QDateTime now = QDateTime::currentDateTimeUtc();
        database.dbQueue()->write([&](SqliteConnection &db) {
            // One assignment per line, all with the same code id. The range runs from 0 to the
            // text's length, so a line of 40 UTF-16 units is coded from 0 to 40.
            for (const Segment &segment : fixture.segments) {
                RecordTable<CodeAssignmentRecord>::insert(
                    db,
                    CodeAssignment { QUuid::createUuid(), segment.id, codeId, CodeAssignmentSource::manual,
                                     CodeAssignmentStatus::accepted, std::nullopt, 0, segment.text.size(), now, now });
            }
        });
    }
};

// The floor under every write on this disk: one committed transaction that changes one small row. With the
// default rollback journal each commit syncs the journal and the database file.
void smallestWrite(benchmark::State &state)
{
    CodedInterview project;
    // Writes the same status each time, so nothing has to be restored between iterations.
    for (auto _ : state)
        project.database.updateRecordingStatus(interview().recording.id, RecordingStatus::transcribed);
}
BENCHMARK(smallestWrite)->Unit(benchmark::kMillisecond);

// The editor's structural edits in the middle of a long transcript, each measured apart from its undo.
void mergeLine(benchmark::State &state)
{
    CodedInterview project;
    const TranscriptFixture &fixture = interview();
    for (auto _ : state) {
        const SegmentMergeResult result
            = project.database.mergeSegmentsCapturingUndo(fixture.segments[1200].id, fixture.segments[1201].id);
        state.PauseTiming();
        // Brings both lines back under their old ids; without this the next iteration would look
        // for a line already merged away.
        project.database.restoreStructuralSnapshot(result.snapshot);
        state.ResumeTiming();
    }
}
BENCHMARK(mergeLine)->Unit(benchmark::kMillisecond);

void undoMerge(benchmark::State &state)
{
    CodedInterview project;
    const TranscriptFixture &fixture = interview();
    for (auto _ : state) {
        // The mirror of mergeLine: the merge is untimed preparation and restoring its snapshot is
        // what counts.
        state.PauseTiming();
        const SegmentMergeResult result
            = project.database.mergeSegmentsCapturingUndo(fixture.segments[1200].id, fixture.segments[1201].id);
        state.ResumeTiming();
        project.database.restoreStructuralSnapshot(result.snapshot);
    }
}
BENCHMARK(undoMerge)->Unit(benchmark::kMillisecond);

void splitLine(benchmark::State &state)
{
    CodedInterview project;
    const TranscriptFixture &fixture = interview();
    for (auto _ : state) {
        // Every iteration splits the same line at position 20, which works only because the undo
        // below makes it whole again.
        const SegmentSplitResult result = project.database.splitSegmentCapturingUndo(fixture.segments[1200].id, 20);
        state.PauseTiming();
        project.database.restoreStructuralSnapshot(result.snapshot);
        state.ResumeTiming();
    }
}
BENCHMARK(splitLine)->Unit(benchmark::kMillisecond);

void undoSplit(benchmark::State &state)
{
    CodedInterview project;
    const TranscriptFixture &fixture = interview();
    for (auto _ : state) {
        state.PauseTiming();
        const SegmentSplitResult result = project.database.splitSegmentCapturingUndo(fixture.segments[1200].id, 20);
        state.ResumeTiming();
        project.database.restoreStructuralSnapshot(result.snapshot);
    }
}
BENCHMARK(undoSplit)->Unit(benchmark::kMillisecond);

// A re-transcription of a coded interview: compare with writeTranscriptThroughTheStore.
void replaceCodedTranscript(benchmark::State &state)
{
    const TranscriptFixture &fixture = interview();
    for (auto _ : state) {
        state.PauseTiming();
        // Held by pointer so that it can be destroyed while the timer is paused. A plain local
        // would close its database and delete its folder at the end of the body, with the timer
        // running.
        auto project = std::make_unique<CodedInterview>();
        state.ResumeTiming();
        // The new transcript is the fixture again, so the incoming ids equal those already stored.
        project->database.replaceTranscriptionResult(fixture.recording.id, fixture.segments, fixture.speakers,
                                                     fixture.diarizationSegments);
        state.PauseTiming();
        project.reset();
        state.ResumeTiming();
    }
}
// The fixed count limits the untimed work, as each iteration builds a whole coded interview;
// otherwise the library would choose the count from the timed part alone.
BENCHMARK(replaceCodedTranscript)->Unit(benchmark::kMillisecond)->Iterations(10);

// Deleting an interview as the application does: the rows in one write, then its media folder.
void deleteCodedRecordingWithMedia(benchmark::State &state)
{
    const TranscriptFixture &fixture = interview();
    for (auto _ : state) {
        state.PauseTiming();
        auto project = std::make_unique<CodedInterview>();
        const QString mediaFolder = project->folder.filePath(QStringLiteral("media/recording"));
        QDir().mkpath(mediaFolder);
        QFile media(mediaFolder + QStringLiteral("/original.m4a"));
        media.open(QIODevice::WriteOnly);
        // Writes 4 MiB, or 4,194,304 bytes, and closes the file before timing starts, so the
        // folder removal has a real file to delete.
        media.write(QByteArray(4 * 1024 * 1024, 'a'));
        media.close();
        state.ResumeTiming();
        project->database.deleteRecordingCascade(fixture.recording.id);
        QDir(mediaFolder).removeRecursively();
        state.PauseTiming();
        project.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(deleteCodedRecordingWithMedia)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

// Defines main, so it must stand outside the unnamed namespace. It runs the benchmarks registered
// above.
BENCHMARK_MAIN();
