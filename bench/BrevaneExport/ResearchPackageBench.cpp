// The whole research package of a 200-recording project (BenchProject.h) with its analytic layer: 20 research
// questions, 60 findings with 600 evidence links, 40 memos and 30 drafted candidates. The package must build in
// well under five seconds. Run: ./build/bench/BrevaneExport/ResearchPackageBench

#include "BenchProject.h"

#include <BrevaneExport/CodedQuoteRows.h>
#include <BrevaneExport/MethodologyReportFormatter.h>
#include <BrevaneExport/ResearchPackageExporter.h>

#include <benchmark/benchmark.h>

#include <QGuiApplication>

namespace {

// Takes over the lists of the generated project and adds questions, findings, evidence, memos and
// candidates, linked by id. The project's own quoteRows are not copied; the rows are computed at
// the end from the copied lists.
ResearchPackageExporter::Contents makeContents()
{
    const BenchProject::Project project = BenchProject::makeProject();
    ResearchPackageExporter::Contents contents;
    contents.project.title = QStringLiteral("Benchmark study");
    contents.toolVersion = QStringLiteral("1.0");
    contents.codes = project.codes;
    contents.assignments = project.assignments;
    contents.segments = project.segments;
    contents.recordings = project.recordings;
    contents.speakers = project.speakers;
    // A fixed base time keeps these timestamps equal between runs. The offsets keep the kinds
    // apart: questions use seconds 0 to 19, findings 100 to 159, memos 200 to 239 and candidates
    // 300 to 329.
    const QDateTime start = QDateTime::fromSecsSinceEpoch(1'770'000'000, Qt::UTC);
    for (int index = 0; index < 20; ++index) {
        contents.researchQuestions.append(
            { QUuid::createUuid(), QStringLiteral("How does waiting shape trust, %1?").arg(index),
              QStringLiteral("Care pathways"), start.addSecs(index), start.addSecs(index) });
    }
    for (int index = 0; index < 60; ++index) {
        Finding finding;
        finding.id = QUuid::createUuid();
        finding.title = QStringLiteral("Finding %1").arg(index);
        finding.claim = QStringLiteral("Participants describe waiting as a test of whether anyone listens.");
        // Sixty findings over twenty questions give three each: findings 0, 20 and 40 share
        // question 0.
        finding.researchQuestionId = contents.researchQuestions[index % 20].id;
        finding.updatedAt = start.addSecs(100 + index);
        contents.findings.append(finding);
        // Each finding takes its own block of ten assignments, so finding 3 links 30 to 39. The
        // blocks cover 0 to 599 without overlap, and those all lie in the accepted part of the
        // project.
        for (int link = 0; link < 10; ++link) {
            contents.findingEvidence.append({ QUuid::createUuid(), finding.id,
                                              project.assignments[index * 10 + link].id,
                                              FindingEvidence::Role::supports, QString(), start });
        }
    }
    for (int index = 0; index < 40; ++index) {
        ResearchMemo memo;
        memo.id = QUuid::createUuid();
        memo.title = QStringLiteral("Memo %1").arg(index);
        memo.body = QStringLiteral("A paragraph of analytic writing about what the interviews show so far.");
        // Only even memos get a question, so the data holds both linked and unlinked memos. The
        // even questions receive two each, such as memos 4 and 24 for question 4, and the odd ones
        // none.
        if (index % 2 == 0) {
            memo.researchQuestionId = contents.researchQuestions[index % 20].id;
        }
        memo.updatedAt = start.addSecs(200 + index);
        contents.researchMemos.append(memo);
    }
    for (int index = 0; index < 30; ++index) {
        SynthesisCandidate candidate;
        candidate.id = QUuid::createUuid();
        // Thirty candidates over twenty questions give the first ten questions two each and the
        // others one.
        candidate.researchQuestionId = contents.researchQuestions[index % 20].id;
        candidate.claim = QStringLiteral("Drafted claim %1").arg(index);
        candidate.model = QStringLiteral("qwen2.5:3b");
        candidate.createdAt = start.addSecs(300 + index);
        contents.synthesisCandidates.append(candidate);
    }
    // Has to come after the five lists it reads have been filled.
    contents.codedQuoteRows = CodedQuoteRows::allDecisions(contents.codes, contents.assignments, contents.segments,
                                                           contents.recordings, contents.speakers);
    return contents;
}

// Builds the contents on the first call and hands the same object to the later benchmarks. The
// benchmarks call it before their timing loops, so the building is not part of the measured time.
const ResearchPackageExporter::Contents &contents()
{
    static const ResearchPackageExporter::Contents instance = makeContents();
    return instance;
}

// Times the building of the whole zip archive; output_MB is the size of the archive from the last
// iteration.
void researchPackage(benchmark::State &state)
{
    const ResearchPackageExporter::Contents &data = contents();
    qint64 bytes = 0;
    for (auto _ : state) {
        const QByteArray archive = ResearchPackageExporter::packageZip(data);
        bytes = archive.size();
        benchmark::DoNotOptimize(archive.data());
    }
    state.counters["output_MB"] = double(bytes) / (1024.0 * 1024.0);
}

// Times on its own the same call that makeContents uses to fill codedQuoteRows.
void codedQuoteRows(benchmark::State &state)
{
    const ResearchPackageExporter::Contents &data = contents();
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            CodedQuoteRows::allDecisions(data.codes, data.assignments, data.segments, data.recordings, data.speakers));
    }
}

void methodologyReportPdf(benchmark::State &state)
{
    const ResearchPackageExporter::Contents &data = contents();
    // The values are matched by position, so their order must follow the members of
    // MethodologyReportData. The report is put together before the loop, which leaves only the PDF
    // step in the timing.
    const MethodologyReportData report { data.project,
                                         data.recordings,
                                         data.codes,
                                         data.segments,
                                         data.assignments,
                                         data.researchQuestions,
                                         data.findings,
                                         data.findingEvidence,
                                         data.researchMemos,
                                         data.synthesisCandidates,
                                         QStringLiteral("Quillet 1.0") };
    for (auto _ : state) {
        benchmark::DoNotOptimize(MethodologyReportFormatter::pdf(report));
    }
}

} // namespace

// The count is fixed at three runs here, while the other two benchmarks let the library choose how
// often to repeat.
BENCHMARK(researchPackage)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(codedQuoteRows)->Unit(benchmark::kMillisecond);
BENCHMARK(methodologyReportPdf)->Unit(benchmark::kMillisecond);

// Written out instead of using BENCHMARK_MAIN, because the application object must exist before
// the benchmarks run and stay alive until they are done.
int main(int argc, char **argv)
{
    // The report PDF lays out text, which needs a GUI application; no display is used.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        // Must be set before the application is constructed, since Qt chooses its platform plugin
        // there. A value already in the environment is kept.
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Qt takes its own options out of argc and argv first, so the benchmark library then parses
    // what is left.
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
