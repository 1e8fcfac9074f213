// A study of realistic size opened in the real main window, offscreen, and walked the way a researcher walks it:
// open the project, every sidebar destination, and the actions of each screen, three passes. For each step it
// reports the window's longest freeze (a 1 ms heartbeat on the GUI thread) and the time until the screen shows the
// data the step asked for; after each pass, resident memory; around each pass, the machine's load average. Some steps
// write while a long read runs (a second attach 100 ms after the first, an edit the window stores 100 ms after an
// input that starts seconds of reading, runs of attaches or edits a few hundred ms apart): their freeze includes how
// long the window's writes waited for the connection.
//
//   build/bench/Quillet/LargeStudyBench              200 interviews of 500 timed lines (100,000 lines), 60 codes
//                                                    in three levels, 20,000 accepted excerpts, 40 findings with
//                                                    629 evidence links, 30 memos, 15 questions, 200 profiles
//   build/bench/Quillet/LargeStudyBench --scale 5    five times the interviews, lines and excerpts
//   build/bench/Quillet/LargeStudyBench --sample     the sample interview, with a small analysis on it
//
// Further options: --passes N (3), --cache FOLDER (/tmp/quillet-large-study), --rebuild, --checks (prints each
// step with what its "data shown" waits for, then stops). Each shape of study is built once, through the store, by a
// child process (so the measured process starts with nothing in its heap) into FOLDER/<shape>/, and every run works on
// a copy of it. The window is offscreen unless QT_QPA_PLATFORM names another platform; settings and caches go to the
// run's own folder. Run it by hand on a machine whose load is written down beside the figures.

#include "LargeStudy.h"
#include "ScreenProbe.h"
#include "StepRunner.h"
#include "StudyFacts.h"

#include <app/JobRunner.h>
#include <app/ProjectSession.h>
#include <shell/AppState.h>
#include <shell/MainWindow.h>
#include <shell/ProjectSidebarView.h>
#include <shell/ProjectView.h>
#include <shell/QuilletApplication.h>
#include <shell/RootView.h>
#include <shell/ScreenRouter.h>

#include <BrevaneData/QProjectBundle.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLineEdit>
#include <QLockFile>
#include <QProcess>
#include <QSaveFile>
#include <QScrollBar>
#include <QSettings>
#include <QTabBar>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <iostream>
#include <unistd.h>

namespace {

struct Options
{
    bool sample = false;
    int scale = 1;
    int passes = 3;
    QString cacheRoot = QStringLiteral("/tmp/quillet-large-study");
    bool rebuild = false;
    bool listChecks = false;
    // Set in the child process that builds a study into this folder.
    QString prepareFolder;

    QString cacheFolder() const
    {
        return QDir(cacheRoot).filePath(sample ? LargeStudy::sampleCacheKey()
                                               : LargeStudyShape::scaled(scale).cacheKey());
    }
    QStringList shapeArguments() const
    {
        return sample ? QStringList { QStringLiteral("--sample") }
                      : QStringList { QStringLiteral("--scale"), QString::number(scale) };
    }
};

std::optional<Options> parse(int argc, char **argv)
{
    Options options;
    for (int index = 1; index < argc; ++index) {
        const QString argument = QString::fromLocal8Bit(argv[index]);
        const auto value
            = [&]() -> QString { return index + 1 < argc ? QString::fromLocal8Bit(argv[++index]) : QString(); };
        if (argument == QLatin1String("--sample"))
            options.sample = true;
        else if (argument == QLatin1String("--scale"))
            options.scale = std::max(1, value().toInt());
        else if (argument == QLatin1String("--passes"))
            options.passes = std::max(1, value().toInt());
        else if (argument == QLatin1String("--cache"))
            options.cacheRoot = value();
        else if (argument == QLatin1String("--rebuild"))
            options.rebuild = true;
        else if (argument == QLatin1String("--checks"))
            options.listChecks = true;
        else if (argument == QLatin1String("--prepare"))
            options.prepareFolder = value();
        else
            return std::nullopt;
    }
    return options;
}

QString residentMemory()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    QString resident;
    QString peak;
    for (const QByteArray &line : status.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.value(0) == "VmRSS:")
            resident = QString::number(fields.value(1).toLongLong() / 1024);
        else if (fields.value(0) == "VmHWM:")
            peak = QString::number(fields.value(1).toLongLong() / 1024);
    }
    return QStringLiteral("%1 MB (peak %2 MB)").arg(resident, peak);
}

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(file.readAll()).section(u' ', 0, 2);
}

// The walks of other processes on the same cache, running now: their figures and these disturb each other.
QStringList otherWalks(const QString &cacheRoot)
{
    QStringList running;
    const QStringList runs = QDir(cacheRoot).entryList({ QStringLiteral("run-*") }, QDir::Dirs);
    for (const QString &run : runs) {
        const QString pid = run.mid(4);
        if (pid != QString::number(getpid()) && QFileInfo::exists(QStringLiteral("/proc/") + pid))
            running.append(pid);
    }
    return running;
}

// The child process: builds the study into the folder and writes what the screens should show beside it.
int prepare(const Options &options)
{
    const QString package = QDir(options.prepareFolder).filePath(QStringLiteral("Study.qproj"));
    QDir(package).removeRecursively();
    QElapsedTimer clock;
    clock.start();
    try {
        if (options.sample)
            LargeStudy::buildSample(package);
        else
            LargeStudy::build(package, LargeStudyShape::scaled(options.scale));
        const QProjectBundle bundle = QProjectBundle::open(package);
        QSaveFile facts(QDir(options.prepareFolder).filePath(QStringLiteral("facts.json")));
        if (!facts.open(QIODevice::WriteOnly))
            return 1;
        facts.write(QJsonDocument(StudyFacts::read(bundle.database()).toJson()).toJson());
        if (!facts.commit())
            return 1;
    } catch (const std::exception &error) {
        std::cerr << "building the study failed: " << error.what() << std::endl;
        return 1;
    }
    std::cout << "  built in " << clock.elapsed() / 1000 << " s" << std::endl;
    return 0;
}

// What "data shown" means for each step: one predicate per screen state, over what is visible in the window.
enum class Shown {
    researchHome = 1,
    codebook,
    codeRenamed,
    browseByCode,
    codeQuotes,
    quoteContext,
    otherCodeQuotes,
    semanticSearch,
    memos,
    questions,
    questionSelected,
    findings,
    findingSelected,
    reviewQueue,
    queueAttached,
    queueAttachedTwice,
    queueClosed,
    picker,
    pickerClosed,
    pickerSearched,
    pickerSearchCleared,
    pickerAttached,
    caseByFinding,
    caseByQuestion,
    profiles,
    exportsTab,
    exportsTranscripts,
    exportsPreviews,
    exportsMethodology,
    privacy,
    transcript,
    lineCoded,
};

struct ShownCheck
{
    Shown key;
    QString meaning;
    std::function<bool()> holds;
};

// The walk through the window: the steps of one pass, their checks, and the figures of every pass.
class LargeStudyWalk : public QObject
{
public:
    LargeStudyWalk(AppState &appState, MainWindow &window, StudyFacts facts, QString packagePath,
                   const Options &options)
        : m_appState(appState)
        , m_window(window)
        , m_facts(std::move(facts))
        , m_packagePath(std::move(packagePath))
        , m_cacheRoot(options.cacheRoot)
        , m_passes(options.passes)
        , m_renamedCode(m_facts.renameCodeName)
    {
        m_checks = makeChecks();
        connect(&m_runner, &StepRunner::finished, this, &LargeStudyWalk::passFinished);
    }

    // Every step of a pass with what its "data shown" waits for, as a table.
    QString checksTable()
    {
        QString table = QStringLiteral("| step | data shown when |\n|---|---|\n");
        for (const BenchStep &step : stepsOf(1))
            table += QStringLiteral("| %1 | %2 |\n").arg(step.name, step.shownMeaning);
        return table;
    }

    void start() { startPass(1); }

private:
    struct Pass
    {
        QString loadBefore;
        QString loadAfter;
        QString memory;
        QStringList otherWalks;
        QList<StepResult> results;
    };

    // The project window's routed screen, where every check looks (the sidebar is never part of a screen's data).
    QWidget *screen() const
    {
        ProjectView *project = m_window.rootView()->projectView();
        if (!project)
            return nullptr;
        return project->router() ? static_cast<QWidget *>(project->router()) : project;
    }
    QAbstractItemView *sidebar() const
    {
        if (QAbstractItemView *list = ScreenProbe::view(&m_window, QStringLiteral("Project navigation")))
            return list;
        ProjectView *project = m_window.rootView()->projectView();
        return project && project->sidebar() ? project->sidebar()->list() : nullptr;
    }
    const ShownCheck *check(Shown key) const
    {
        for (const ShownCheck &check : m_checks) {
            if (check.key == key)
                return &check;
        }
        return nullptr;
    }
    bool holds(Shown key) const
    {
        const ShownCheck *found = check(key);
        return found && screen() && found->holds();
    }
    static bool near(std::optional<qint64> shown, qint64 expected)
    {
        // Coding a line in an earlier pass moves the counts by one or two.
        return shown && std::abs(*shown - expected) <= std::max<qint64>(3, expected / 20);
    }
    int evidenceExpected(const QString &findingTitle) const
    {
        return std::min(1, m_facts.evidenceCounts.value(findingTitle));
    }

    QList<ShownCheck> makeChecks()
    {
        using namespace ScreenProbe;
        const auto area = [this] { return screen(); };
        return {
            { Shown::researchHome,
              QStringLiteral("Research Home: a label counts the accepted excerpts and one counts the transcript "
                             "segments (within 5%: the statistics are computed off the GUI thread)"),
              [this, area] {
                  return near(numberBefore(area(), QStringLiteral(" accepted excerpt")), m_facts.acceptedExcerptCount)
                      && near(numberBefore(area(), QStringLiteral(" transcript segment")), m_facts.segmentCount);
              } },
            { Shown::codebook, QStringLiteral("Codebook: the tree \"Codes\" lists every code, at every level"),
              [this, area] { return rows(area(), QStringLiteral("Codes"), true) == m_facts.codeCount; } },
            { Shown::codeRenamed,
              QStringLiteral("the sheet \"Edit Code\" is closed and the tree \"Codes\" shows the new name"),
              [this, area] {
                  const QAbstractItemView *codes = view(area(), QStringLiteral("Codes"));
                  return !dialog(QStringLiteral("Edit Code")) && codes
                      && rowShowing(codes->model(), m_renamedCode).isValid();
              } },
            { Shown::browseByCode, QStringLiteral("Browse by Code: the list \"Codes\" lists every code"),
              [this, area] { return rows(area(), QStringLiteral("Codes"), true) == m_facts.codeCount; } },
            { Shown::codeQuotes, QStringLiteral("the list \"Quotes\" has rows"),
              [area] { return rows(area(), QStringLiteral("Quotes")) > 0; } },
            { Shown::quoteContext,
              QStringLiteral("the first row of \"Quotes\" is taller than before (its context lines are laid out)"),
              [this, area] {
                  const QAbstractItemView *quotes = view(area(), QStringLiteral("Quotes"));
                  return quotes && quotes->visualRect(quotes->model()->index(0, 0)).height() > m_numberBefore;
              } },
            { Shown::otherCodeQuotes,
              QStringLiteral("the list \"Quotes\" has rows, shows its first row at its top (the list before was "
                             "scrolled halfway) and its rows are as wide as the list"),
              [area] {
                  const QAbstractItemView *quotes = view(area(), QStringLiteral("Quotes"));
                  if (!quotes || rows(area(), QStringLiteral("Quotes")) == 0)
                      return false;
                  const QRect first = quotes->visualRect(quotes->model()->index(0, 0));
                  return quotes->verticalScrollBar()->value() == 0 && first.top() == 0
                      && first.width() == quotes->viewport()->width();
              } },
            { Shown::semanticSearch, QStringLiteral("Semantic Search: a text field is on screen"),
              [area] {
                  const QList<QLineEdit *> fields = area()->findChildren<QLineEdit *>();
                  return std::any_of(fields.cbegin(), fields.cend(),
                                     [](const QLineEdit *field) { return field->isVisible(); });
              } },
            { Shown::memos,
              QStringLiteral("Research Memos: the rail \"Research memos\" has one row per memo and the field \"Memo "
                             "title\" shows a memo's title"),
              [this, area] {
                  return rows(area(), QStringLiteral("Research memos")) == m_facts.memoTitles.size()
                      && m_facts.memoTitles.contains(fieldText(area(), QStringLiteral("Memo title")));
              } },
            { Shown::questions,
              QStringLiteral("Research Questions: the rail \"Research questions\" has one row per question and the "
                             "editor \"Research question\" shows a question"),
              [this, area] {
                  return rows(area(), QStringLiteral("Research questions")) == m_facts.questionTexts.size()
                      && m_facts.questionTexts.contains(fieldText(area(), QStringLiteral("Research question")));
              } },
            { Shown::questionSelected,
              QStringLiteral("the editor \"Research question\" shows the question of the row clicked"),
              [this, area] { return fieldText(area(), QStringLiteral("Research question")) == m_expected; } },
            { Shown::findings,
              QStringLiteral("Findings: the rail \"Findings\" has one row per finding, the field \"Finding title\" "
                             "shows a finding's title and the list \"Evidence\" has its links"),
              [this, area] {
                  const QString title = fieldText(area(), QStringLiteral("Finding title"));
                  return rows(area(), QStringLiteral("Findings")) == m_facts.findingTitles.size()
                      && m_facts.findingTitles.contains(title)
                      && rows(area(), QStringLiteral("Evidence")) >= evidenceExpected(title);
              } },
            { Shown::findingSelected,
              QStringLiteral("the field \"Finding title\" shows the title of the row clicked and the list \"Evidence\" "
                             "has its links"),
              [this, area] {
                  return fieldText(area(), QStringLiteral("Finding title")) == m_expected
                      && rows(area(), QStringLiteral("Evidence")) >= evidenceExpected(m_expected);
              } },
            { Shown::reviewQueue,
              QStringLiteral("the sheet \"Evidence Review\" is open and its list \"Excerpts to review\" has rows"),
              [] {
                  return rows(dialog(QStringLiteral("Evidence Review")), QStringLiteral("Excerpts to review")) > 0;
              } },
            { Shown::queueAttached, QStringLiteral("the list \"Excerpts to review\" has one row fewer"),
              [this] {
                  return rows(dialog(QStringLiteral("Evidence Review")), QStringLiteral("Excerpts to review"))
                      == m_numberBefore - 1;
              } },
            { Shown::queueAttachedTwice, QStringLiteral("the list \"Excerpts to review\" has two rows fewer"),
              [this] {
                  return rows(dialog(QStringLiteral("Evidence Review")), QStringLiteral("Excerpts to review"))
                      == m_numberBefore - 2;
              } },
            { Shown::queueClosed,
              QStringLiteral("the sheet \"Evidence Review\" is gone and Findings shows its rail and a finding"),
              [this, area] {
                  return !dialog(QStringLiteral("Evidence Review"))
                      && rows(area(), QStringLiteral("Findings")) == m_facts.findingTitles.size()
                      && !fieldText(area(), QStringLiteral("Finding title")).isEmpty();
              } },
            { Shown::picker,
              QStringLiteral("the sheet \"Attach Coded Evidence\" is open and its list \"Accepted coded excerpts\" has "
                             "rows"),
              [] {
                  return rows(dialog(QStringLiteral("Attach Coded Evidence")),
                              QStringLiteral("Accepted coded excerpts"))
                      > 0;
              } },
            { Shown::pickerSearched,
              QStringLiteral("the field \"Search\" of \"Attach Coded Evidence\" shows the letters typed and the first "
                             "row of its list contains them"),
              [this] {
                  QDialog *picker = dialog(QStringLiteral("Attach Coded Evidence"));
                  const QAbstractItemView *options = view(picker, QStringLiteral("Accepted coded excerpts"));
                  return options && fieldText(picker, QStringLiteral("Search")) == m_expected && rows(options) > 0
                      && options->model()
                             ->index(0, 0)
                             .data(Qt::DisplayRole)
                             .toString()
                             .contains(m_expected, Qt::CaseInsensitive);
              } },
            { Shown::pickerSearchCleared,
              QStringLiteral("the field \"Search\" of \"Attach Coded Evidence\" is empty and its list has as many "
                             "rows as before the typing"),
              [this] {
                  QDialog *picker = dialog(QStringLiteral("Attach Coded Evidence"));
                  return fieldText(picker, QStringLiteral("Search")).isEmpty()
                      && rows(picker, QStringLiteral("Accepted coded excerpts")) == m_numberBefore;
              } },
            { Shown::pickerAttached,
              QStringLiteral("the sheet \"Attach Coded Evidence\" is gone and the list \"Evidence\" has one row more"),
              [this, area] {
                  return !dialog(QStringLiteral("Attach Coded Evidence"))
                      && rows(area(), QStringLiteral("Evidence")) == m_numberBefore + 1;
              } },
            { Shown::pickerClosed,
              QStringLiteral("the sheet \"Attach Coded Evidence\" is gone and Findings shows its rail and a finding"),
              [this, area] {
                  return !dialog(QStringLiteral("Attach Coded Evidence"))
                      && rows(area(), QStringLiteral("Findings")) == m_facts.findingTitles.size()
                      && !fieldText(area(), QStringLiteral("Finding title")).isEmpty();
              } },
            { Shown::caseByFinding,
              QStringLiteral("Case Comparison: a list has one row per finding and a label shows a finding's title"),
              [this, area] {
                  return viewWithRows(area(), int(m_facts.findingTitles.size()))
                      && anyTextShown(area(), m_facts.findingTitles);
              } },
            { Shown::caseByQuestion, QStringLiteral("a list has one row per question and a label shows a question"),
              [this, area] {
                  return viewWithRows(area(), int(m_facts.questionTexts.size()))
                      && anyTextShown(area(), m_facts.questionTexts);
              } },
            { Shown::profiles,
              QStringLiteral("Interview Profiles: a list has one row per interview and a field shows a case label"),
              [this, area] {
                  return viewWithRows(area(), m_facts.recordingCount) && anyTextShown(area(), m_facts.caseLabels);
              } },
            { Shown::exportsTab,
              QStringLiteral("Reports & Exports: what the tab shown calls for (one of the three rows below)"),
              [this, area] { return exportsTabShown(area()); } },
            { Shown::exportsTranscripts,
              QStringLiteral("the Transcripts tab lists the first and the last interview by name"),
              [this, area] { return exportsTranscriptsShown(area()); } },
            { Shown::exportsPreviews,
              QStringLiteral("the tab's \"Preview\" boxes all hold text and one names a code or counts the interviews "
                             "(before the rows are in, they preview an empty project)"),
              [this, area] { return exportsPreviewsShown(area()); } },
            { Shown::exportsMethodology, QStringLiteral("the \"Methodology report\" holds the generated report"),
              [area] {
                  const QList<const QTextDocument *> report = documents(area(), QStringLiteral("Methodology report"));
                  return !report.isEmpty() && !report.first()->isEmpty();
              } },
            { Shown::privacy, QStringLiteral("Privacy & Data: a label says processing happens on-device"),
              [area] { return textShown(area(), QStringLiteral("on-device"), true); } },
            { Shown::transcript, QStringLiteral("the transcript's list has one row per line of the interview"),
              [this, area] { return viewWithRows(area(), m_facts.transcriptLineCount); } },
            { Shown::lineCoded, QStringLiteral("the editor's \"Undo\" button is enabled (the coding is registered)"),
              [area] {
                  const QAbstractButton *undo = button(area(), QStringLiteral("Undo"));
                  return undo && undo->isEnabled();
              } },
        };
    }

    bool exportsTabShown(QWidget *area) const
    {
        const auto sections = ScreenProbe::tab(area, QStringLiteral("Methodology"));
        if (!sections)
            return false;
        const QString current = sections->first->tabText(sections->first->currentIndex());
        if (current == QLatin1String("Transcripts"))
            return holds(Shown::exportsTranscripts);
        return holds(current == QLatin1String("Methodology") ? Shown::exportsMethodology : Shown::exportsPreviews);
    }
    bool exportsTranscriptsShown(QWidget *area) const
    {
        using namespace ScreenProbe;
        return (textShown(area, m_facts.firstRecordingName) || viewShows(area, m_facts.firstRecordingName))
            && (textShown(area, m_facts.lastRecordingName) || viewShows(area, m_facts.lastRecordingName));
    }
    bool exportsPreviewsShown(QWidget *area) const
    {
        const QList<const QTextDocument *> previews = ScreenProbe::documents(area, QStringLiteral("Preview"));
        const QString interviews = QStringLiteral("%1 recording").arg(m_facts.recordingCount);
        bool namesData = false;
        for (const QTextDocument *preview : previews) {
            if (preview->isEmpty())
                return false;
            const QString text = preview->toPlainText();
            namesData = namesData || text.contains(interviews)
                || std::any_of(m_facts.codeNames.cbegin(), m_facts.codeNames.cend(),
                               [&text](const QString &name) { return text.contains(name); });
        }
        return namesData;
    }

    // The input the steps give.
    QString goTo(const QString &title) const
    {
        QAbstractItemView *list = sidebar();
        if (!list)
            return QStringLiteral("no sidebar on screen");
        if (!ScreenProbe::clickRow(list, ScreenProbe::rowShowing(list->model(), title)))
            return QStringLiteral("no sidebar row \"%1\"").arg(title);
        return {};
    }
    QString clickRowOf(const QString &viewName, int row, bool rememberText)
    {
        QAbstractItemView *list = ScreenProbe::view(screen(), viewName);
        if (!list || list->model()->rowCount(list->rootIndex()) <= row)
            return QStringLiteral("no row %1 in \"%2\"").arg(row).arg(viewName);
        const QModelIndex index = list->model()->index(row, 0, list->rootIndex());
        if (rememberText)
            m_expected = index.data(Qt::DisplayRole).toString();
        return ScreenProbe::clickRow(list, index) ? QString() : QStringLiteral("row %1 took no click").arg(row);
    }
    QString clickButton(QWidget *within, const QString &text) const
    {
        return ScreenProbe::clickButton(ScreenProbe::button(within, text))
            ? QString()
            : QStringLiteral("no enabled button \"%1\"").arg(text);
    }
    QString clickTab(const QString &text) const
    {
        const auto found = ScreenProbe::tab(screen(), text);
        return found && ScreenProbe::clickTab(found->first, found->second) ? QString()
                                                                           : QStringLiteral("no tab \"%1\"").arg(text);
    }
    BenchStep step(const QString &name, QList<SetupStage> setup, std::function<QString()> act, Shown shown)
    {
        return { name, std::move(setup), std::move(act), [this, shown] { return holds(shown); },
                 check(shown) ? check(shown)->meaning : QString() };
    }
    BenchStep destination(const QString &title, Shown shown)
    {
        return step(
            title, {}, [this, title] { return goTo(title); }, shown);
    }

    // How long after a step's input its second input comes: while the reads the first one started still run.
    static constexpr int laterInputMilliseconds = 100;

    // The step with a second input given `laterInputMilliseconds` after its own, from the window's event loop as a
    // second click or an autosave's timer is; the step's data counts as shown only once that input was taken.
    BenchStep withLaterInput(BenchStep step, std::function<QString()> input)
    {
        step.act = [this, act = std::move(step.act), input = std::move(input), name = step.name] {
            const QString failure = act();
            if (!failure.isEmpty())
                return failure;
            m_laterInputTaken = false;
            QTimer::singleShot(laterInputMilliseconds, this, [this, input, name] {
                const QString refused = input();
                if (!refused.isEmpty())
                    std::cerr << name.toStdString() << ": its second input was not taken: " << refused.toStdString()
                              << std::endl;
                m_laterInputTaken = refused.isEmpty();
            });
            return QString();
        };
        step.shown = [this, shown = std::move(step.shown)] { return m_laterInputTaken && shown(); };
        step.shownMeaning += QStringLiteral(", and the second input was taken");
        return step;
    }

    // An edit the window stores on its own thread, as an autosave does: the project's notes, which no step checks.
    QString storeAnEdit()
    {
        ProjectSession *session = m_appState.currentSession();
        if (!session)
            return QStringLiteral("no project is open");
        try {
            session->updateProject(
                [this](Project &project) { project.notes = QStringLiteral("Edit %1").arg(++m_editsStored); });
        } catch (const std::exception &error) {
            return QString::fromUtf8(error.what());
        }
        return {};
    }

    // A researcher's quick run of edits: so many inputs, so far apart, each a write of the window's that lands while
    // the reads the ones before it started still run.
    static constexpr int inputsInARun = 6;
    static constexpr int runIntervalMilliseconds = 300;

    // The step with `further` inputs after its own, each `runIntervalMilliseconds` after the one before, from the
    // window's event loop as clicks and an autosave's timer are; `input(index)` gives the one of that index (from 1).
    // The step's data counts as shown only once every input was taken.
    BenchStep withInputsInARun(BenchStep step, int further, std::function<QString(int index)> input)
    {
        step.act = [this, act = std::move(step.act), further, input = std::move(input), name = step.name] {
            const QString failure = act();
            if (!failure.isEmpty())
                return failure;
            m_inputsInARunTaken = 0;
            giveInputInARun(1, further, input, name);
            return QString();
        };
        step.shown
            = [this, further, shown = std::move(step.shown)] { return m_inputsInARunTaken == further && shown(); };
        step.shownMeaning += QStringLiteral(", and all %1 inputs after the first were taken").arg(further);
        return step;
    }
    void giveInputInARun(int index, int further, const std::function<QString(int index)> &input, const QString &name)
    {
        if (index > further)
            return;
        QTimer::singleShot(runIntervalMilliseconds, this, [this, index, further, input, name] {
            const QString refused = input(index);
            if (!refused.isEmpty()) {
                std::cerr << name.toStdString() << ": input " << index
                          << " after the first was not taken: " << refused.toStdString() << std::endl;
                return;
            }
            ++m_inputsInARunTaken;
            giveInputInARun(index + 1, further, input, name);
        });
    }

    // Attaches from the review queue one after another: the first excerpt is picked and a finding chosen, and each
    // attach moves the queue on to the next excerpt.
    BenchStep attachesInARun(const QList<SetupStage> &excerptPicked)
    {
        using namespace ScreenProbe;
        const auto attach = [this] {
            return clickButton(dialog(QStringLiteral("Evidence Review")), QStringLiteral("Attach Exact Evidence"));
        };
        BenchStep run { QStringLiteral("attach %1 times from the review queue, %2 ms apart")
                            .arg(inputsInARun)
                            .arg(runIntervalMilliseconds),
                        excerptPicked,
                        [this, attach] {
                            m_numberBefore
                                = rows(dialog(QStringLiteral("Evidence Review")), QStringLiteral("Excerpts to review"));
                            return attach();
                        },
                        [this] {
                            return rows(dialog(QStringLiteral("Evidence Review")), QStringLiteral("Excerpts to review"))
                                == m_numberBefore - inputsInARun;
                        },
                        QStringLiteral("the list \"Excerpts to review\" has %1 rows fewer").arg(inputsInARun) };
        return withInputsInARun(run, inputsInARun - 1, [attach](int) { return attach(); });
    }

    // The review queue opened, and edits the window stores one after another while the queue's long read runs (it
    // reads every excerpt no finding cites). The edits, to the project's notes, are no concern of the queue's: they
    // supersede none of its reads, which has to end while they come. Then the queue is closed again.
    QList<BenchStep> editsWhileTheQueueReads(const std::function<QString()> &closeQueue)
    {
        BenchStep run = step(
            QStringLiteral("open the evidence review queue, %1 edits stored %2 ms apart")
                .arg(inputsInARun)
                .arg(runIntervalMilliseconds),
            {}, [this] { return clickButton(screen(), QStringLiteral("Review Evidence")); }, Shown::reviewQueue);
        return { withInputsInARun(run, inputsInARun, [this](int) { return storeAnEdit(); }),
                 step(QStringLiteral("close the evidence review queue after the edits"), {}, closeQueue,
                      Shown::queueClosed) };
    }

    static constexpr int pickerSearchLetters = 3;
    // The first word of at least that many ASCII letters in `text`: typed into the picker's search, it keeps at least
    // the row it came from.
    static QString searchWord(const QString &text)
    {
        for (const QString &word : text.split(u' ', Qt::SkipEmptyParts)) {
            if (word.size() >= pickerSearchLetters
                && std::all_of(word.cbegin(), word.cbegin() + pickerSearchLetters,
                               [](QChar character) { return character.isLetter() && character.unicode() < 128; }))
                return word.left(pickerSearchLetters).toLower();
        }
        return {};
    }

    QList<BenchStep> stepsOf(int pass)
    {
        using namespace ScreenProbe;
        const auto always = [] { return true; };
        QList<BenchStep> steps;

        // Each pass opens the project anew, as after a relaunch; the previous pass closes it first.
        steps << step(
            QStringLiteral("open the project \u2192 Research Home"),
            { { [this] {
                   if (ProjectView *project = m_window.rootView()->projectView()) {
                       if (!ScreenProbe::clickButton(project->sidebar()->closeButton()))
                           m_appState.closeProject();
                   }
                   return QString();
               },
                [this] { return m_window.rootView()->projectView() == nullptr; } } },
            // The package opens on the job runner and the window shows it when it lands: the step's freeze is the
            // longest the GUI thread went without a beat from the request until Research Home showed its data,
            // the landing and the building of the window included.
            [this] {
                return m_appState.openProject(m_packagePath)
                    ? QString()
                    : QStringLiteral("the project's open was not started: %1")
                          .arg(m_appState.presentedError() ? m_appState.presentedError()->message : QString());
            },
            Shown::researchHome);

        steps << destination(QStringLiteral("Codebook"), Shown::codebook);
        steps << step(
            QStringLiteral("rename a code"),
            { { [this] {
                   QAbstractItemView *codes = view(screen(), QStringLiteral("Codes"));
                   if (!codes || !clickRow(codes, rowShowing(codes->model(), m_renamedCode)))
                       return QStringLiteral("no code \"%1\" in the codebook").arg(m_renamedCode);
                   QTest::keyClick(codes, Qt::Key_Return);
                   return QString();
               },
                [] { return dialog(QStringLiteral("Edit Code")) != nullptr; } },
              { [this, pass] {
                   auto *name
                       = qobject_cast<QLineEdit *>(widget(dialog(QStringLiteral("Edit Code")), QStringLiteral("Name")));
                   if (!name)
                       return QStringLiteral("no name field in \"Edit Code\"");
                   m_renamedCode = m_facts.renameCodeName + QStringLiteral(" \u00b7 %1").arg(pass);
                   name->setFocus();
                   QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
                   QTest::keyClicks(name, m_renamedCode);
                   return QString();
               },
                [] {
                    const QAbstractButton *save = button(dialog(QStringLiteral("Edit Code")), QStringLiteral("Save"));
                    return save && save->isEnabled();
                } } },
            [this] { return clickButton(dialog(QStringLiteral("Edit Code")), QStringLiteral("Save")); },
            Shown::codeRenamed);

        steps << destination(QStringLiteral("Browse by Code"), Shown::browseByCode);
        steps << step(
            QStringLiteral("select a code (Browse by Code)"), {},
            [this] {
                QAbstractItemView *codes = view(screen(), QStringLiteral("Codes"));
                return codes && clickRow(codes, rowShowing(codes->model(), m_facts.browseCodeName))
                    ? QString()
                    : QStringLiteral("no code \"%1\" to browse").arg(m_facts.browseCodeName);
            },
            Shown::codeQuotes);
        steps << step(
            QStringLiteral("expand a quote"),
            { { [this] { return clickRowOf(QStringLiteral("Quotes"), 0, false); }, always } },
            [this] {
                QAbstractItemView *quotes = view(screen(), QStringLiteral("Quotes"));
                if (!quotes)
                    return QStringLiteral("no quote list");
                m_numberBefore = quotes->visualRect(quotes->model()->index(0, 0)).height();
                QTest::keyClick(quotes, Qt::Key_Space);
                return QString();
            },
            Shown::quoteContext);
        steps << step(
            QStringLiteral("select another code, the list scrolled (Browse by Code)"),
            { { [this] {
                   QAbstractItemView *quotes = view(screen(), QStringLiteral("Quotes"));
                   if (!quotes)
                       return QStringLiteral("no quote list");
                   quotes->verticalScrollBar()->setValue(quotes->verticalScrollBar()->maximum() / 2);
                   return QString();
               },
                [this] {
                    const QAbstractItemView *quotes = view(screen(), QStringLiteral("Quotes"));
                    return quotes && quotes->verticalScrollBar()->value() > 0;
                } } },
            [this] {
                QAbstractItemView *codes = view(screen(), QStringLiteral("Codes"));
                if (!codes)
                    return QStringLiteral("no code list");
                for (int row = 0; row < codes->model()->rowCount(); ++row) {
                    const QModelIndex index = codes->model()->index(row, 0);
                    if (index.data(Qt::DisplayRole).toString() != m_facts.browseCodeName)
                        return clickRow(codes, index) ? QString() : QStringLiteral("row %1 took no click").arg(row);
                }
                return QStringLiteral("no other code to browse");
            },
            Shown::otherCodeQuotes);

        steps << destination(QStringLiteral("Semantic Search"), Shown::semanticSearch);
        steps << destination(QStringLiteral("Research Memos"), Shown::memos);

        steps << destination(QStringLiteral("Research Questions"), Shown::questions);
        for (const auto &[name, row] : { std::pair { QStringLiteral("select a question"), 1 },
                                         std::pair { QStringLiteral("select another question"), 0 } })
            steps << step(
                name, {}, [this, row] { return clickRowOf(QStringLiteral("Research questions"), row, true); },
                Shown::questionSelected);

        steps << destination(QStringLiteral("Findings"), Shown::findings);
        for (const auto &[name, row] : { std::pair { QStringLiteral("select a finding"), 1 },
                                         std::pair { QStringLiteral("select another finding"), 0 } })
            steps << step(
                name, {}, [this, row] { return clickRowOf(QStringLiteral("Findings"), row, true); },
                Shown::findingSelected);
        steps << step(
            QStringLiteral("open the evidence review queue"), {},
            [this] { return clickButton(screen(), QStringLiteral("Review Evidence")); }, Shown::reviewQueue);
        // The first excerpt of the queue picked, and a finding chosen for it.
        const QList<SetupStage> queueExcerptPicked = {
            { [] {
                 QDialog *queue = dialog(QStringLiteral("Evidence Review"));
                 QAbstractItemView *items = view(queue, QStringLiteral("Excerpts to review"));
                 return items && clickRow(items, items->model()->index(0, 0)) ? QString()
                                                                              : QStringLiteral("no excerpt to review");
             },
              [] { return widget(dialog(QStringLiteral("Evidence Review")), QStringLiteral("Finding")) != nullptr; } },
            { [] {
                 auto *menu = qobject_cast<QComboBox *>(
                     widget(dialog(QStringLiteral("Evidence Review")), QStringLiteral("Finding")));
                 if (!menu)
                     return QStringLiteral("no finding menu in the review queue");
                 // The first finding, chosen from the keyboard as the researcher would.
                 menu->setFocus();
                 QTest::keyClick(menu, Qt::Key_Down);
                 return QString();
             },
              [] {
                  const QAbstractButton *attach
                      = button(dialog(QStringLiteral("Evidence Review")), QStringLiteral("Attach Exact Evidence"));
                  return attach && attach->isEnabled();
              } }
        };
        const auto attachFromQueue = [this] {
            QDialog *queue = dialog(QStringLiteral("Evidence Review"));
            m_numberBefore = rows(queue, QStringLiteral("Excerpts to review"));
            return clickButton(queue, QStringLiteral("Attach Exact Evidence"));
        };
        const auto closeQueue = [] {
            QDialog *queue = dialog(QStringLiteral("Evidence Review"));
            if (!queue)
                return QStringLiteral("the review queue is not open");
            QTest::keyClick(queue, Qt::Key_Escape);
            return QString();
        };
        steps << step(QStringLiteral("attach evidence from the review queue"), queueExcerptPicked, attachFromQueue,
                      Shown::queueAttached);
        // The first attach starts the reads of what it changed; the second comes while they run.
        steps << withLaterInput(step(QStringLiteral("attach twice from the review queue, 100 ms apart"),
                                     queueExcerptPicked, attachFromQueue, Shown::queueAttachedTwice),
                                [this] {
                                    return clickButton(dialog(QStringLiteral("Evidence Review")),
                                                       QStringLiteral("Attach Exact Evidence"));
                                });
        steps << attachesInARun(queueExcerptPicked);
        steps << step(QStringLiteral("close the evidence review queue"), {}, closeQueue, Shown::queueClosed);
        steps << withLaterInput(step(
                                    QStringLiteral("open the evidence review queue, an edit stored 100 ms in"), {},
                                    [this] { return clickButton(screen(), QStringLiteral("Review Evidence")); },
                                    Shown::reviewQueue),
                                [this] { return storeAnEdit(); });
        steps << step(QStringLiteral("close the evidence review queue again"), {}, closeQueue, Shown::queueClosed);
        steps << editsWhileTheQueueReads(closeQueue);
        steps << step(
            QStringLiteral("open the evidence picker"), {},
            [this] { return clickButton(screen(), QStringLiteral("Add Evidence")); }, Shown::picker);
        // The search filters every option the picker offers (a hundred thousand at five times the study): each
        // letter is a step of its own, so that the freeze is one keystroke's.
        for (int letter = 0; letter < pickerSearchLetters; ++letter)
            steps << step(
                QStringLiteral("type in the picker's search (letter %1 of %2)")
                    .arg(letter + 1)
                    .arg(pickerSearchLetters),
                {},
                [this, letter] {
                    QDialog *picker = dialog(QStringLiteral("Attach Coded Evidence"));
                    auto *search = qobject_cast<QLineEdit *>(widget(picker, QStringLiteral("Search")));
                    QAbstractItemView *options = view(picker, QStringLiteral("Accepted coded excerpts"));
                    if (!search || !options || rows(options) <= 0)
                        return QStringLiteral("the picker's search or list is not on screen");
                    if (letter == 0) {
                        m_numberBefore = rows(options);
                        m_pickerWord = searchWord(options->model()->index(0, 0).data(Qt::DisplayRole).toString());
                        m_expected.clear();
                    }
                    if (letter >= m_pickerWord.size())
                        return QStringLiteral("the first excerpt has no word to search for");
                    m_expected += m_pickerWord.at(letter);
                    QTest::keyClick(search, m_pickerWord.at(letter).toLatin1());
                    return QString();
                },
                Shown::pickerSearched);
        steps << step(
            QStringLiteral("clear the picker's search"), {},
            [] {
                auto *search = qobject_cast<QLineEdit *>(
                    widget(dialog(QStringLiteral("Attach Coded Evidence")), QStringLiteral("Search")));
                if (!search)
                    return QStringLiteral("the picker's search is not on screen");
                search->selectAll();
                QTest::keyClick(search, Qt::Key_Backspace);
                return QString();
            },
            Shown::pickerSearchCleared);
        steps << step(
            QStringLiteral("attach evidence from the picker"),
            { { [] {
                   // The first excerpt this finding can take.
                   QDialog *picker = dialog(QStringLiteral("Attach Coded Evidence"));
                   QAbstractItemView *options = view(picker, QStringLiteral("Accepted coded excerpts"));
                   for (int row = 0; options && row < std::min(20, rows(options)); ++row) {
                       clickRow(options, options->model()->index(row, 0));
                       const QAbstractButton *attach = button(picker, QStringLiteral("Attach Evidence"));
                       if (attach && attach->isEnabled())
                           return QString();
                   }
                   return QStringLiteral("no excerpt the picker lets attach");
               },
                always } },
            [this] {
                m_numberBefore = rows(screen(), QStringLiteral("Evidence"));
                return clickButton(dialog(QStringLiteral("Attach Coded Evidence")), QStringLiteral("Attach Evidence"));
            },
            Shown::pickerAttached);
        steps << withLaterInput(step(
                                    QStringLiteral("open the evidence picker, an edit stored 100 ms in"), {},
                                    [this] { return clickButton(screen(), QStringLiteral("Add Evidence")); },
                                    Shown::picker),
                                [this] { return storeAnEdit(); });
        steps << step(
            QStringLiteral("close the evidence picker"), {},
            [] {
                QDialog *picker = dialog(QStringLiteral("Attach Coded Evidence"));
                if (!picker)
                    return QStringLiteral("the picker is not open");
                QTest::keyClick(picker, Qt::Key_Escape);
                return QString();
            },
            Shown::pickerClosed);

        steps << destination(QStringLiteral("Case Comparison"), Shown::caseByFinding);
        steps.last().name = QStringLiteral("Case Comparison (by finding)");
        steps << step(
            QStringLiteral("Case Comparison by question"), {},
            [this] { return clickTab(QStringLiteral("By Question")); }, Shown::caseByQuestion);
        steps << destination(QStringLiteral("Interview Profiles"), Shown::profiles);

        steps << destination(QStringLiteral("Reports & Exports"), Shown::exportsTab);
        for (const auto &[title, shown] : { std::pair { QStringLiteral("Codebook"), Shown::exportsPreviews },
                                            std::pair { QStringLiteral("Matrices"), Shown::exportsPreviews },
                                            std::pair { QStringLiteral("Quotations"), Shown::exportsPreviews },
                                            std::pair { QStringLiteral("Methodology"), Shown::exportsMethodology },
                                            std::pair { QStringLiteral("Full Package"), Shown::exportsPreviews },
                                            std::pair { QStringLiteral("Transcripts"), Shown::exportsTranscripts } })
            steps << step(
                QStringLiteral("Reports & Exports: %1 tab").arg(title), {},
                [this, title = title] { return clickTab(title); }, shown);
        steps << destination(QStringLiteral("Privacy & Data"), Shown::privacy);
        steps << withLaterInput(destination(QStringLiteral("Reports & Exports"), Shown::exportsTab),
                                [this] { return storeAnEdit(); });
        steps.last().name = QStringLiteral("Reports & Exports again, an edit stored 100 ms in");

        steps << step(
            QStringLiteral("open a transcript"), {}, [this] { return goTo(m_facts.transcriptName); },
            Shown::transcript);
        steps << step(
            QStringLiteral("code a line (digit key)"),
            { { [this, pass] {
                   QAbstractItemView *lines = viewWithRows(screen(), m_facts.transcriptLineCount);
                   const int row = std::min(m_facts.transcriptLineCount - 1, 3 + 7 * pass);
                   return lines && clickRow(lines, lines->model()->index(row, 0), false)
                       ? QString()
                       : QStringLiteral("no transcript line to click");
               },
                always } },
            [this] {
                QAbstractItemView *lines = viewWithRows(screen(), m_facts.transcriptLineCount);
                if (!lines)
                    return QStringLiteral("no transcript on screen");
                QTest::keyClick(lines, Qt::Key_1, Qt::NoModifier);
                return QString();
            },
            Shown::lineCoded);

        steps << destination(QStringLiteral("Research Home"), Shown::researchHome);
        steps.last().name = QStringLiteral("Research Home (back to it)");
        return steps;
    }

    void startPass(int pass)
    {
        m_pass = pass;
        m_current = Pass();
        m_current.loadBefore = loadAverage();
        m_current.otherWalks = otherWalks(m_cacheRoot);
        m_runner.run(stepsOf(pass));
    }

    void passFinished(const QList<StepResult> &results)
    {
        m_current.results = results;
        m_current.loadAfter = loadAverage();
        m_current.memory = residentMemory();
        for (const QString &pid : otherWalks(m_cacheRoot)) {
            if (!m_current.otherWalks.contains(pid))
                m_current.otherWalks.append(pid);
        }
        m_done.append(m_current);
        printPass(m_pass, m_current);
        if (m_pass < m_passes) {
            QTimer::singleShot(0, this, [this] { startPass(m_pass + 1); });
            return;
        }
        printSummary();
        QCoreApplication::quit();
    }

    static QString figure(qint64 milliseconds)
    {
        return milliseconds < 0 ? QStringLiteral("\u2014") : QString::number(milliseconds);
    }

    void printPass(int pass, const Pass &figures) const
    {
        QString out = QStringLiteral("\n### Pass %1 of %2 \u2014 load average %3 before, %4 after\n\n")
                          .arg(pass)
                          .arg(m_passes)
                          .arg(figures.loadBefore, figures.loadAfter);
        if (!figures.otherWalks.isEmpty())
            out += QStringLiteral("Walks of other processes ran at the same time (%1): their figures and these disturb "
                                  "each other.\n\n")
                       .arg(figures.otherWalks.join(QStringLiteral(", ")));
        out += QStringLiteral("| step | freeze ms | data shown ms |\n|---|---:|---:|\n");
        for (const StepResult &result : figures.results) {
            QString shown = result.timedOut ? QStringLiteral("timeout") : figure(result.shownMilliseconds);
            QString freeze = figure(result.freezeMilliseconds);
            if (!result.notDriven.isEmpty()) {
                freeze = QStringLiteral("not driven");
                shown = result.notDriven;
            }
            out += QStringLiteral("| %1 | %2 | %3 |\n").arg(result.name, freeze, shown);
        }
        out += QStringLiteral("\nResident memory after the pass: %1\n").arg(figures.memory);
        std::cout << out.toStdString() << std::flush;
    }

    void printSummary() const
    {
        QString out
            = QStringLiteral("\n### Summary over %1 passes\n\n| step | freeze ms | data shown ms |\n|---|---:|---:|\n")
                  .arg(m_done.size());
        const auto range = [](QList<qint64> values) {
            if (values.isEmpty())
                return QStringLiteral("\u2014");
            std::sort(values.begin(), values.end());
            return values.first() == values.last()
                ? QString::number(values.first())
                : QStringLiteral("%1\u2013%2").arg(values.first()).arg(values.last());
        };
        for (qsizetype index = 0; index < m_done.first().results.size(); ++index) {
            QList<qint64> freezes;
            QList<qint64> shown;
            int timeouts = 0;
            for (const Pass &pass : m_done) {
                const StepResult &result = pass.results.value(index);
                if (!result.notDriven.isEmpty())
                    continue;
                freezes.append(result.freezeMilliseconds);
                if (result.timedOut)
                    ++timeouts;
                else
                    shown.append(result.shownMilliseconds);
            }
            out += QStringLiteral("| %1 | %2 | %3%4 |\n")
                       .arg(m_done.first().results.at(index).name, range(freezes), range(shown),
                            timeouts ? QStringLiteral(" (%1 timeouts)").arg(timeouts) : QString());
        }
        out += u'\n';
        for (qsizetype index = 0; index < m_done.size(); ++index) {
            const Pass &pass = m_done.at(index);
            int driven = 0;
            int over50 = 0;
            int over100 = 0;
            for (const StepResult &result : pass.results) {
                if (!result.notDriven.isEmpty())
                    continue;
                ++driven;
                over50 += result.freezeMilliseconds > 50;
                over100 += result.freezeMilliseconds > 100;
            }
            out += QStringLiteral("Pass %1: %2 of %3 steps froze the window over 50 ms, %4 over 100 ms; resident "
                                  "memory after it %5; load average %6 \u2192 %7%8\n")
                       .arg(index + 1)
                       .arg(over50)
                       .arg(driven)
                       .arg(over100)
                       .arg(pass.memory, pass.loadBefore, pass.loadAfter,
                            pass.otherWalks.isEmpty() ? QString() : QStringLiteral("; other walks ran beside it"));
        }
        std::cout << out.toStdString() << std::flush;
    }

    AppState &m_appState;
    MainWindow &m_window;
    const StudyFacts m_facts;
    const QString m_packagePath;
    const QString m_cacheRoot;
    const int m_passes;
    QList<ShownCheck> m_checks;
    StepRunner m_runner;
    int m_pass = 0;
    Pass m_current;
    QList<Pass> m_done;
    // What the step under way expects: the text of the row it clicked, a count or height before its input, the
    // code's name after its rename.
    QString m_expected;
    int m_numberBefore = 0;
    // The letters the picker's search is given, one a step.
    QString m_pickerWord;
    QString m_renamedCode;
    // Whether the second input of the step under way was taken, and how many edits the walk has stored.
    bool m_laterInputTaken = false;
    // How many inputs of the run under way were taken.
    int m_inputsInARunTaken = 0;
    int m_editsStored = 0;
};

// Builds the study of this shape unless the cache holds it (in a child process, so that this one starts with an
// empty heap), copies it to `packagePath` and gives what its screens should show.
std::optional<StudyFacts> studyCopy(const Options &options, const QString &packagePath)
{
    const QString cacheFolder = options.cacheFolder();
    const QString factsPath = QDir(cacheFolder).filePath(QStringLiteral("facts.json"));
    // Runs on a shared machine share the cache: one builds a shape (or copies it) while the others wait. The lock
    // is never old enough to take over while its process lives: a build at five times the study takes minutes.
    QDir().mkpath(options.cacheRoot);
    QLockFile building(cacheFolder + QStringLiteral(".lock"));
    building.setStaleLockTime(0);
    if (!building.lock())
        return std::nullopt;
    if (options.rebuild || !QFile::exists(factsPath)) {
        std::cout << "Building the study into " << cacheFolder.toStdString() << " ..." << std::endl;
        QDir(cacheFolder).removeRecursively();
        QDir().mkpath(cacheFolder);
        QProcess builder;
        builder.setProcessChannelMode(QProcess::ForwardedChannels);
        builder.start(QCoreApplication::applicationFilePath(),
                      options.shapeArguments() + QStringList { QStringLiteral("--prepare"), cacheFolder });
        if (!builder.waitForFinished(-1) || builder.exitCode() != 0 || !QFile::exists(factsPath)) {
            std::cerr << "the study could not be built" << std::endl;
            return std::nullopt;
        }
    }
    QFile factsFile(factsPath);
    if (!factsFile.open(QIODevice::ReadOnly))
        return std::nullopt;
    if (!LargeStudy::copyPackage(QDir(cacheFolder).filePath(QStringLiteral("Study.qproj")), packagePath)) {
        std::cerr << "the study could not be copied to " << packagePath.toStdString() << std::endl;
        return std::nullopt;
    }
    return StudyFacts::fromJson(QJsonDocument::fromJson(factsFile.readAll()).object());
}

} // namespace

int main(int argc, char **argv)
{
    const std::optional<Options> parsed = parse(argc, argv);
    if (!parsed) {
        std::cerr << "usage: LargeStudyBench [--sample | --scale N] [--passes N] [--cache FOLDER] [--rebuild] "
                     "[--checks]"
                  << std::endl;
        return 64;
    }
    const Options options = *parsed;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    // The run's own settings, caches and data: the researcher's are never read or written.
    const QString runFolder = options.prepareFolder.isEmpty()
        ? QDir(options.cacheRoot).filePath(QStringLiteral("run-%1").arg(getpid()))
        : options.prepareFolder;
    if (options.prepareFolder.isEmpty()) {
        QDir(runFolder).removeRecursively();
        for (const char *variable : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME" })
            qputenv(variable, QDir(runFolder).filePath(QString::fromLatin1(variable)).toUtf8());
    }

    QuilletApplication application(argc, argv);
    // Registers the application's resources (the sample interview's audio among them).
    QuilletApplication::applicationIcon();
    if (!options.prepareFolder.isEmpty())
        return prepare(options);

    StudyFacts facts;
    const QString packagePath = QDir(runFolder).filePath(QStringLiteral("Study.qproj"));
    if (!options.listChecks) {
        const std::optional<StudyFacts> built = studyCopy(options, packagePath);
        if (!built)
            return 1;
        facts = *built;
    }

    int status = 0;
    {
        QSettings settings(QDir(runFolder).filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
        AppState appState(settings);
        MainWindow window(appState);
        window.resize(1180, 760);
        window.show();
        LargeStudyWalk walk(appState, window, facts, packagePath, options);
        if (options.listChecks) {
            std::cout << walk.checksTable().toStdString();
        } else {
            std::cout << "## " << facts.title.toStdString() << ": " << facts.recordingCount << " interviews, "
                      << facts.segmentCount << " lines, " << facts.codeCount << " codes, " << facts.acceptedExcerptCount
                      << " accepted excerpts, " << facts.findingTitles.size() << " findings, "
                      << facts.questionTexts.size() << " questions, " << facts.memoTitles.size() << " memos\n"
                      << "Resident memory before opening it: " << residentMemory().toStdString() << std::endl;
            QTimer::singleShot(0, &walk, &LargeStudyWalk::start);
            status = application.exec();
        }
        appState.closeProject();
        appState.jobs().waitForIdle(60'000);
    }
    QDir(runFolder).removeRecursively();
    return status;
}
