#include "TranscriptFixture.h"

#include <app/JobRunner.h>
#include <app/ProjectSession.h>
#include <editor/EditorCoding.h>
#include <editor/EditorStructure.h>
#include <editor/TranscriptEditorState.h>
#include <editor/TranscriptLineText.h>

#include <BrevaneData/QProjectBundle.h>

#include <editor/TranscriptEditorView.h>

#include <QApplication>
#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// A project of 200 recordings and 100,000 lines: one recording of 5,000 lines and 199 of about 477.
struct LargeProject
{
    LargeProject()
    {
        Project project;
        project.title = QStringLiteral("Large");
        bundle = std::make_unique<QProjectBundle>(
            QProjectBundle::create(folder.filePath(QStringLiteral("Large.qproj")), project, QStringLiteral("bench")));
        session = std::make_unique<ProjectSession>(*bundle, jobs);
        for (int index = 0; index < 200; ++index) {
            TranscriptFixture fixture = TranscriptFixture::twoHourInterview(index == 0 ? 5000 : 477);
            fixture.recording.status = RecordingStatus::transcribed;
            bundle->database().insertRecording(fixture.recording);
            bundle->database().commitTranscriptionResult(fixture.recording.id, fixture.segments, fixture.speakers, {});
            if (index == 0)
                longRecording = fixture.recording;
        }
        const QDateTime now = QDateTime::currentDateTimeUtc();
        for (const char *name : { "Trust", "Workload", "Handover" }) {
            Code code;
            code.id = QUuid::createUuid();
            code.projectId = QUuid::createUuid();
            code.name = QString::fromLatin1(name);
            code.colorHex = QStringLiteral("#7a93c4");
            code.createdAt = now;
            code.updatedAt = now;
            bundle->database().insertCode(code);
        }
    }

    QTemporaryDir folder;
    JobRunner jobs;
    std::unique_ptr<QProjectBundle> bundle;
    std::unique_ptr<ProjectSession> session;
    Recording longRecording;
};

LargeProject &largeProject()
{
    static LargeProject project;
    return project;
}

// The editor reads on the job runner: starts the read and waits for its lines.
void loadAndWait(TranscriptEditorState &editor)
{
    editor.load();
    while (editor.isLoading())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

std::unique_ptr<TranscriptEditorState> openLongRecording()
{
    LargeProject &project = largeProject();
    auto editor = std::make_unique<TranscriptEditorState>(*project.session, project.longRecording);
    loadAndWait(*editor);
    return editor;
}

void loadLongRecording(benchmark::State &state)
{
    LargeProject &project = largeProject();
    for (auto _ : state) {
        TranscriptEditorState editor(*project.session, project.longRecording);
        loadAndWait(editor);
        benchmark::DoNotOptimize(editor.segments().size());
    }
}
BENCHMARK(loadLongRecording)->Unit(benchmark::kMillisecond);

// A digit key on the middle line, then its undo: two store transactions and two cache patches.
void digitCodingAndUndo(benchmark::State &state)
{
    auto editor = openLongRecording();
    editor->clickLine(editor->segments().at(2500).id, Qt::NoModifier);
    for (auto _ : state) {
        editor->handleKey(Qt::Key_1, Qt::NoModifier, QStringLiteral("1"));
        editor->performUndo();
    }
}
BENCHMARK(digitCodingAndUndo)->Unit(benchmark::kMillisecond);

// A split of the middle line, then its undo (each patching the editor with the lines the store read back).
void splitAndUndo(benchmark::State &state)
{
    auto editor = openLongRecording();
    const Segment line = editor->segments().at(2500);
    const qint64 offset = *TranscriptLineText::splitOffset(TranscriptLineText::words(line.text), 2);
    for (auto _ : state) {
        editor->structure().performSplit(line.id, offset);
        editor->performUndo();
    }
}
BENCHMARK(splitAndUndo)->Unit(benchmark::kMillisecond);

// The store's part of the same step, without the editor's reloads: where the rest of the time goes.
void storeSplitAndRestore(benchmark::State &state)
{
    auto editor = openLongRecording();
    const Segment line = editor->segments().at(state.range(0));
    const qint64 offset = *TranscriptLineText::splitOffset(TranscriptLineText::words(line.text), 2);
    const BrevaneDatabase &store = largeProject().bundle->database();
    for (auto _ : state) {
        const SegmentSplitResult result = store.splitSegmentCapturingUndo(line.id, offset);
        store.restoreStructuralSnapshot(result.snapshot);
    }
}
// The line's position: the lines after it are the ones the store renumbers.
BENCHMARK(storeSplitAndRestore)->Unit(benchmark::kMillisecond)->Arg(10)->Arg(2500)->Arg(4990);

// The one split that finds no free number after its line: a transcript comes from transcription numbered
// without room, so its first split renumbers all of its lines once. Later splits and merges find room.
void storeSplitThatRenumbers(benchmark::State &state)
{
    const BrevaneDatabase &store = largeProject().bundle->database();
    bool renumbered = true;
    for (auto _ : state) {
        state.PauseTiming();
        TranscriptFixture fixture = TranscriptFixture::twoHourInterview(5000);
        store.insertRecording(fixture.recording);
        store.commitTranscriptionResult(fixture.recording.id, fixture.segments, fixture.speakers, {});
        const Segment line = fixture.segments.at(10);
        const qint64 offset = *TranscriptLineText::splitOffset(TranscriptLineText::words(line.text), 2);
        state.ResumeTiming();
        renumbered = store.splitSegmentCapturingUndo(line.id, offset).renumbered && renumbered;
        state.PauseTiming();
        store.deleteRecordingCascade(fixture.recording.id);
        state.ResumeTiming();
    }
    if (!renumbered)
        state.SkipWithError("the split found room; nothing was renumbered");
}
BENCHMARK(storeSplitThatRenumbers)->Unit(benchmark::kMillisecond)->Iterations(10);

void mergeAndUndo(benchmark::State &state)
{
    auto editor = openLongRecording();
    const QUuid first = editor->segments().at(2500).id;
    const QUuid second = editor->segments().at(2501).id;
    for (auto _ : state) {
        editor->structure().performMerge(first, second);
        editor->performUndo();
    }
}
BENCHMARK(mergeAndUndo)->Unit(benchmark::kMillisecond);

qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toLongLong() * 4096;
}

// The editor on the long recording: built, shown, read and painted for the first time.
void openAndPaintFirstScreen(benchmark::State &state)
{
    LargeProject &project = largeProject();
    qint64 grown = 0;
    for (auto _ : state) {
        const qint64 before = residentBytes();
        TranscriptEditorState editor(*project.session, project.longRecording);
        TranscriptEditorView view(editor, nullptr);
        view.resize(1100, 760);
        view.show();
        view.list()->viewport()->repaint();
        grown = std::max(grown, residentBytes() - before);
        state.PauseTiming();
        view.hide();
        state.ResumeTiming();
    }
    state.counters["residentGrowthMB"] = double(grown) / (1024.0 * 1024.0);
}
BENCHMARK(openAndPaintFirstScreen)->Unit(benchmark::kMillisecond)->Iterations(5);

struct OpenView
{
    OpenView()
        : editor(*largeProject().session, largeProject().longRecording)
        , view(editor, nullptr)
    {
        view.resize(1100, 760);
        view.show();
        loadAndWait(editor);
        QCoreApplication::processEvents();
        view.list()->viewport()->repaint();
    }
    TranscriptEditorState editor;
    TranscriptEditorView view;
};

void scrollStepRepaint(benchmark::State &state)
{
    OpenView open;
    QScrollBar *bar = open.view.list()->verticalScrollBar();
    int direction = 1;
    for (auto _ : state) {
        if (bar->value() >= bar->maximum() - 100 || bar->value() <= bar->minimum())
            direction = bar->value() <= bar->minimum() ? 1 : -1;
        bar->setValue(bar->value() + direction * bar->singleStep() * 3);
        open.view.list()->viewport()->repaint();
    }
}
BENCHMARK(scrollStepRepaint)->Unit(benchmark::kMillisecond);

void digitCodingRepaint(benchmark::State &state)
{
    OpenView open;
    const QUuid line = open.editor.visibleSegments().at(3).id;
    open.editor.clickLine(line, Qt::NoModifier);
    for (auto _ : state) {
        open.editor.handleKey(Qt::Key_1, Qt::NoModifier, QStringLiteral("1"));
        open.view.list()->settle();
        open.view.list()->viewport()->repaint(open.view.list()->lineRect(line));
        state.PauseTiming();
        open.editor.performUndo();
        state.ResumeTiming();
    }
}
BENCHMARK(digitCodingRepaint)->Unit(benchmark::kMillisecond);

// One keystroke in the find bar searches every visible line: 5,000 lines stored composed (the usual case, Arg 0),
// and the same lines stored with combining accents (Arg 1), which are composed one character at a time.
void searchKeystrokeOverLines(benchmark::State &state)
{
    const TranscriptFixture fixture = TranscriptFixture::twoHourInterview(5000);
    QStringList lines;
    for (const Segment &segment : fixture.segments)
        lines.append(state.range(0) ? QString(segment.text).replace(QLatin1Char('e'), QStringLiteral("e\u0301"))
                                    : segment.text);
    const QString term = QStringLiteral("handov\u00E9");
    for (auto _ : state) {
        qsizetype matches = 0;
        for (const QString &line : lines)
            matches += TranscriptLineText::searchHits(line, term).size();
        benchmark::DoNotOptimize(matches);
    }
}
BENCHMARK(searchKeystrokeOverLines)->Unit(benchmark::kMillisecond)->Arg(0)->Arg(1);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
