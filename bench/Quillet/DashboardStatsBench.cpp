/*
 * Times how long it takes to compute the dashboard statistics over a large study held in a real
 * database file in a temporary folder. The study's constructor fills the database before timing
 * begins: codes, then recordings with their transcripts, then questions, memos, code assignments,
 * and last the findings with their evidence. The order matters, because later steps pick from the
 * id lists that earlier ones filled. Ids are random on each run, while counts, texts and links
 * stay the same.
 */
#include <app/ProjectDashboardStats.h>

#include <BrevaneData/BrevaneDatabase.h>
#include <BrevaneData/ColumnText.h>
#include <BrevaneData/SqliteConnection.h>
#include <BrevaneData/SqliteStatement.h>

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// A large study: 200 interviews of 100 lines with about twelve timed words each, every line coded once (20,000
// accepted excerpts), 30 codes, 40 findings citing 25 excerpts each over 5 questions, 200 profiles and 60 memos.
struct LargeStudy
{
    // Declared before the store so that it is destroyed after it: the database object goes first,
    // then the directory holding its file.
    QTemporaryDir folder;
    std::unique_ptr<BrevaneDatabase> store;

    LargeStudy()
    {
        store = std::make_unique<BrevaneDatabase>(folder.filePath(QStringLiteral("project.sqlite")));
        const QDateTime when(QDate(2025, 3, 1), QTime(9, 0), Qt::UTC);
        QList<QUuid> codeIds;
        for (int index = 0; index < 30; ++index) {
            Code code { QUuid::createUuid(),
                        QUuid(),
                        QStringLiteral("Code %1").arg(index),
                        QStringLiteral("#336699"),
                        QString(),
                        std::nullopt,
                        when,
                        when };
            store->insertCode(code);
            codeIds.append(code.id);
        }
        QList<QUuid> segmentIds;
        for (int interview = 0; interview < 200; ++interview) {
            Recording recording;
            recording.id = QUuid::createUuid();
            recording.displayName = QStringLiteral("Interview %1").arg(interview);
            recording.originalRelpath = QStringLiteral("media/x/original.m4a");
            recording.durationSeconds = 3600;
            recording.createdAt = when;
            recording.updatedAt = when;
            store->insertRecording(recording);
            QList<Segment> lines;
            for (int line = 0; line < 100; ++line) {
                Segment segment;
                segment.id = QUuid::createUuid();
                segment.recordingId = recording.id;
                segment.start = line * 6.0;
                segment.end = segment.start + 5.5;
                segment.orderIndex = line;
                for (int word = 0; word < 12; ++word) {
                    const QString text = QStringLiteral("word%1").arg(word);
                    // Words start 0.4 s apart and last 0.35 s, so the twelfth ends 4.75 s into its
                    // line, inside the line's 5.5 s.
                    segment.words.append(Word { text, segment.start + word * 0.4, segment.start + word * 0.4 + 0.35 });
                    segment.text += (word ? QStringLiteral(" ") : QString()) + text;
                }
                segment.createdAt = when;
                segment.updatedAt = when;
                lines.append(segment);
                segmentIds.append(segment.id);
            }
            store->commitTranscriptionResult(recording.id, lines, {}, {});
            store->saveInterviewProfile({ recording.id, QStringLiteral("P%1").arg(interview), QString(), {}, when });
        }
        QList<QUuid> questionIds;
        for (int index = 0; index < 5; ++index) {
            const ResearchQuestion question { QUuid::createUuid(), QStringLiteral("Question %1").arg(index), QString(),
                                              when.addSecs(index), when.addSecs(index) };
            store->insertResearchQuestion(question);
            questionIds.append(question.id);
        }
        for (int index = 0; index < 60; ++index) {
            ResearchMemo memo;
            memo.id = QUuid::createUuid();
            memo.title = QStringLiteral("Memo %1").arg(index);
            memo.createdAt = when;
            memo.updatedAt = when.addSecs(index);
            store->insertResearchMemo(memo);
        }
        QList<QUuid> assignmentIds;
        // One prepared insert serves all the lines inside a single write call. The fixed range 0
        // to 10 fits every line, whose text is 73 characters long.
        store->dbQueue()->write([&](SqliteConnection &db) {
            SqliteStatement insert = db.prepare(
                R"(INSERT INTO "code_assignment" ("id", "segmentId", "codeId", "source", "status", "createdAt",
                   "updatedAt", "rangeStart", "rangeEnd") VALUES (?, ?, ?, 'manual', 'accepted',
                   '2025-03-01 09:00:00.000', '2025-03-01 09:00:00.000', 0, 10))");
            for (qsizetype index = 0; index < segmentIds.size(); ++index) {
                const QUuid id = QUuid::createUuid();
                assignmentIds.append(id);
                insert.bind(1, ColumnText::uuid(id))
                    .bind(2, ColumnText::uuid(segmentIds[index]))
                    .bind(3, ColumnText::uuid(codeIds[index % 30]));
                insert.execute();
                // SQLite refuses new bindings on a statement that has been stepped and not reset.
                insert.reset();
            }
        });
        for (int index = 0; index < 40; ++index) {
            Finding finding;
            finding.id = QUuid::createUuid();
            finding.title = QStringLiteral("Finding %1").arg(index);
            // Findings 0, 8, 16, 24 and 32 have no question; the other 35 spread evenly, seven to
            // each question.
            finding.researchQuestionId = index % 8 == 0 ? std::nullopt : std::optional(questionIds[index % 5]);
            finding.createdAt = when;
            finding.updatedAt = when.addSecs(index);
            store->insertFinding(finding);
            for (int link = 0; link < 25; ++link) {
                const auto role = FindingEvidence::Role(1 + (link % 3));
                // The largest step within a finding, 24 × 797 = 19,128, is below the 20,000
                // assignments, so its 25 excerpts are all different. Finding 39's last link wraps:
                // 38,589 becomes 18,589.
                store->addFindingEvidence({ QUuid::createUuid(), finding.id,
                                            assignmentIds[(index * 499 + link * 797) % assignmentIds.size()], role,
                                            QString(), when });
            }
        }
    }
};

void computeDashboardStatistics(benchmark::State &state)
{
    // Static, because the library may call this function several times while it settles the
    // iteration count; the study is built once, outside the timed loop.
    static const LargeStudy study;
    for (auto _ : state) {
        const ProjectDashboardStats stats = ProjectDashboardStats::compute(*study.store);
        // Keeps the compiler from discarding a result that nothing else reads.
        benchmark::DoNotOptimize(stats.acceptedQuoteCount);
    }
}
BENCHMARK(computeDashboardStatistics)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
