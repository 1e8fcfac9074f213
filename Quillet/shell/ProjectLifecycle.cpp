#include "ProjectLifecycle.h"

#include "app/JobRunner.h"
#include "app/ProjectSession.h"
#include "reports/ExportWriter.h"

#include <BrevaneData/PackageLayout.h>
#include <BrevaneData/QProjectBundleError.h>

#include <QDir>
#include <QFileInfo>

namespace {

// The worker of a given-up open stops within moments and a create is brief; only a disk that does not answer at
// all keeps quitting waiting this long, and the process then ends around it.
constexpr int quitWaitMilliseconds = 60'000;

bool isOpenElsewhere(const std::exception_ptr &error)
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const QProjectBundleError &bundleError) {
        return bundleError.errorCase() == QProjectBundleError::Case::openElsewhere;
    } catch (...) { }
    return false;
}

} // namespace

// Every event runs inside one: what the window shows is compared before and after, and changed() comes once, when
// the outermost event of a nest has ended.
class ProjectLifecycle::Transition
{
public:
    explicit Transition(ProjectLifecycle &lifecycle)
        : m_lifecycle(lifecycle)
        , m_before(lifecycle.shown())
        , m_outermost(!std::exchange(lifecycle.m_inTransition, true))
    { }
    ~Transition()
    {
        if (!m_outermost)
            return;
        m_lifecycle.m_inTransition = false;
        if (m_lifecycle.shown() != m_before)
            emit m_lifecycle.changed();
    }
    Transition(const Transition &) = delete;
    Transition &operator=(const Transition &) = delete;

private:
    ProjectLifecycle &m_lifecycle;
    const Shown m_before;
    const bool m_outermost;
};

ProjectLifecycle::ProjectLifecycle(Host &host)
    : m_host(host)
{ }

ProjectLifecycle::~ProjectLifecycle() = default;

const ProjectLifecycle::Request *ProjectLifecycle::shownRequest() const
{
    // A request held while a question is up waits unseen: the band would take the question's input away.
    if (m_phase == Phase::quitting || m_phase == Phase::asking)
        return nullptr;
    if (m_queued && !m_queued->onlyIfNothingOpened)
        return &*m_queued;
    if (m_phase == Phase::opening)
        return &*m_underWay;
    return nullptr;
}

bool ProjectLifecycle::projectTakesInput() const
{
    return m_phase != Phase::asking && m_phase != Phase::quitting && !shownRequest();
}

ProjectLifecycle::Shown ProjectLifecycle::shown() const
{
    const Request *band = shownRequest();
    return { m_phase, band ? std::optional(band->key) : std::nullopt, band && band->kind == Kind::create,
             projectTakesInput() };
}

bool ProjectLifecycle::request(Request request)
{
    // Nothing more is taken once the application quits, nor while it asks whether to.
    if (m_phase == Phase::quitting || (m_phase == Phase::asking && m_leave->intent == Intent::quit))
        return false;
    const Transition transition(*this);
    // The newest request counts, over a package handed over that still waits for a dialog.
    m_heldForDialogs.reset();
    if (m_phase == Phase::asking) {
        // Held until the question is answered: it then waits behind what the answer lets go ahead, or, after a
        // Cancel, is a leave of its own.
        m_queued = std::move(request);
        return true;
    }
    // A project the researcher works in is left first: what it holds is stored, and what would be lost is asked. The
    // project shown asked for again opens again where it stands, keeping its session: nothing of it is left, so
    // nothing is asked.
    if (m_host.shownSession() && projectTakesInput() && request.key != m_host.shownKey())
        beginLeave(Intent::request, std::move(request));
    else
        startOrQueue(std::move(request));
    return true;
}

bool ProjectLifecycle::handOver(std::optional<Request> request)
{
    // Nothing is taken once the application quits. While it asks whether to, a package is not either (the quit would
    // drop it, so the launch opens it itself), but a launch naming nothing brings the question forward.
    const bool quitAsked = m_phase == Phase::asking && m_leave->intent == Intent::quit;
    if (m_phase == Phase::quitting || (quitAsked && request))
        return false;
    if (m_window)
        m_window->bringForward();
    if (!request)
        return true;
    const Transition transition(*this);
    request->handedOver = true;
    if (isShownOrOnItsWay(request->key))
        return true;
    // Opening now would take the window's input away from the dialog, with what it holds: the package waits for the
    // dialog's answer.
    if (m_phase == Phase::idle && m_window && m_window->isDialogUp()) {
        m_heldForDialogs = std::move(request);
        return true;
    }
    this->request(std::move(*request));
    return true;
}

bool ProjectLifecycle::isShownOrOnItsWay(const QString &key) const
{
    if (const Request *onItsWay = shownRequest())
        return onItsWay->key == key;
    if (m_heldForDialogs)
        return m_heldForDialogs->key == key;
    return key == m_host.shownKey();
}

void ProjectLifecycle::dialogsAnswered()
{
    if (m_window && m_window->isDialogUp())
        return;
    const Transition transition(*this);
    if (m_phase == Phase::asking && m_leave->waitsForDialogs) {
        m_leave->waitsForDialogs = false;
        if (m_leave->questions.isEmpty())
            leaveAnswered();
        else
            askNext();
        return;
    }
    if (m_heldForDialogs && m_phase != Phase::asking && m_phase != Phase::quitting)
        request(*std::exchange(m_heldForDialogs, std::nullopt));
}

void ProjectLifecycle::reopen(Request request)
{
    if (m_phase == Phase::quitting)
        return;
    const Transition transition(*this);
    request.onlyIfNothingOpened = true;
    if (m_job || m_queued) {
        // Waits behind what the launch named, and never pushes a request the researcher made aside.
        if (!m_queued)
            m_queued = std::move(request);
        return;
    }
    start(std::move(request));
}

void ProjectLifecycle::startOrQueue(Request request)
{
    if (!m_job) {
        start(std::move(request));
        return;
    }
    // Asked again for the package on its way: it goes on, and what waited behind it is no longer wanted.
    if (m_phase == Phase::opening && m_underWay->key == request.key && m_underWay->kind == request.kind) {
        m_queued.reset();
        return;
    }
    m_queued = std::move(request);
}

void ProjectLifecycle::start(Request request)
{
    m_phase = Phase::opening;
    m_underWay = request;
    const ProjectFileSystem &fileSystem = m_host.fileSystem();
    m_job = m_host.jobs().start(
        this,
        [request, &fileSystem](const JobContext &context) {
            std::optional<QProjectBundle> bundle;
            if (request.newProject)
                bundle
                    = QProjectBundle::create(request.packagePath, *request.newProject, request.appVersion, fileSystem);
            else
                bundle = QProjectBundle::open(request.packagePath, fileSystem, &context.cancellation());
            // Read before any screen's worker shares the connection.
            const std::optional<QString> title
                = request.newProject ? request.newProject->title : storedTitle(bundle->database());
            return OpenedPackage { std::move(*bundle), title };
        },
        [this, request](OpenedPackage opened) { landed(request, std::move(opened)); });
    connect(m_job, &Job::failed, this, [this, request, job = m_job.data()](const QString &message) {
        failed(request, message, isOpenElsewhere(job->error()));
    });
    // A job ends after its outcome has landed, or once it was given up and its worker has returned.
    connect(m_job, &Job::ended, this, [this, job = m_job.data()] { workerEnded(job); });
}

void ProjectLifecycle::landed(const Request &request, OpenedPackage opened)
{
    const Transition transition(*this);
    if (m_phase == Phase::opening)
        m_host.show(request, std::move(opened));
    else if (request.kind == Kind::create && (m_phase == Phase::listing || m_phase == Phase::quitting))
        m_host.listUnshown(request.packagePath, opened.title);
}

void ProjectLifecycle::failed(const Request &request, const QString &message, bool elsewhere)
{
    const Transition transition(*this);
    if (m_phase == Phase::opening) {
        // Nobody asked for the reopen at launch: a project that no longer opens leaves the list without a word. One
        // that another running Quillet holds is still the researcher's, and opens once that one lets it go.
        if (request.kind != Kind::reopen)
            m_host.presentOpenFailure(message);
        else if (!elsewhere)
            m_host.dropFailedReopen(request.packagePath);
        return;
    }
    // A create put aside by a close or a quit ends somewhere all the same: listed, or its failure told.
    if (request.kind == Kind::create && (m_phase == Phase::listing || m_phase == Phase::quitting))
        m_host.presentOpenFailure(message);
}

void ProjectLifecycle::workerEnded(Job *job)
{
    if (m_job != job)
        return;
    const Transition transition(*this);
    m_job = nullptr;
    m_underWay.reset();
    if (m_phase == Phase::opening || m_phase == Phase::givingUp || m_phase == Phase::listing)
        m_phase = Phase::idle;
    startWaiting();
}

void ProjectLifecycle::startWaiting()
{
    if (m_phase != Phase::idle || m_job || !m_queued)
        return;
    Request next = *std::exchange(m_queued, std::nullopt);
    // What the launch named opened: the last project is not reopened over it.
    if (next.onlyIfNothingOpened && m_host.shownSession())
        return;
    // The project shown was left as this request was made (or landed since, untouched): nothing to ask again.
    start(std::move(next));
}

void ProjectLifecycle::cancel()
{
    if (m_phase == Phase::quitting || m_phase == Phase::asking)
        return;
    const Transition transition(*this);
    m_queued.reset();
    giveUpUnderWay(false);
}

void ProjectLifecycle::giveUpUnderWay(bool listCreate)
{
    if (m_phase != Phase::opening)
        return;
    if (m_underWay->kind != Kind::create) {
        m_phase = Phase::givingUp;
        // Stops the update of a large database at a safe point; the job ends once its worker has returned.
        m_job->cancel();
    } else if (listCreate) {
        m_phase = Phase::listing;
    }
}

void ProjectLifecycle::close()
{
    if (m_phase == Phase::quitting || m_phase == Phase::asking)
        return;
    const Transition transition(*this);
    if (m_host.shownSession() && projectTakesInput()) {
        beginLeave(Intent::close, std::nullopt);
        return;
    }
    m_queued.reset();
    giveUpUnderWay(true);
    m_host.closeShown();
}

bool ProjectLifecycle::quit()
{
    if (m_phase == Phase::quitting)
        return true;
    if (m_phase == Phase::asking)
        return false;
    const Transition transition(*this);
    if (m_host.shownSession() && projectTakesInput())
        beginLeave(Intent::quit, std::nullopt);
    else
        enterQuit();
    return m_phase == Phase::quitting;
}

void ProjectLifecycle::enterQuit()
{
    keepHandOverForNextLaunch();
    m_phase = Phase::quitting;
    m_queued.reset();
    m_heldForDialogs.reset();
}

void ProjectLifecycle::keepHandOverForNextLaunch()
{
    // The newest request not landed yet: a package a launch was told was taken opens now or at the next launch; the
    // researcher's own request goes with the quit, as the project shown stays the one to reopen.
    const Request *newest = nullptr;
    if (m_heldForDialogs)
        newest = &*m_heldForDialogs;
    else if (m_queued && !m_queued->onlyIfNothingOpened)
        newest = &*m_queued;
    else if (m_phase == Phase::opening)
        newest = &*m_underWay;
    if (newest && newest->handedOver)
        m_host.reopenAtNextLaunch(newest->packagePath);
}

void ProjectLifecycle::beginLeave(Intent intent, std::optional<Request> request)
{
    ProjectSession &session = *m_host.shownSession();
    Leave leave { intent, std::move(request), {} };
    // Storing is no loss: editors hand over what they hold, and what the store keeps refusing stays kept.
    const bool allStored = session.storePendingWriting();
    if (const ExportWriter *exports = ExportWriter::find(session); exports && exports->isWriting())
        leave.questions.append(Question::stopExport);
    if (!allStored)
        leave.questions.append(Question::discardWriting);
    if (leave.questions.isEmpty()) {
        proceed(leave.intent, std::move(leave.request), false);
        return;
    }
    m_leave = std::move(leave);
    m_phase = Phase::asking;
    if (m_leave->questions.first() == Question::stopExport)
        watchExports();
    askNext();
}

void ProjectLifecycle::askNext()
{
    const Question question = m_leave->questions.first();
    if (m_window)
        m_window->ask(question);
    else
        answer(question, true);
}

void ProjectLifecycle::watchExports()
{
    ExportWriter *exports = ExportWriter::find(*m_host.shownSession());
    m_exportWatch = new QObject(this);
    connect(exports, &ExportWriter::failed, m_exportWatch, [this] {
        if (m_leave)
            m_leave->exportFailed = true;
    });
    // Looked at once the writer has finished telling of its end: going ahead may close the project, and the writer
    // with it. By then the writer may have started the next export, so what is left is asked of it then.
    connect(
        exports, &ExportWriter::ended, m_exportWatch, [this] { exportsEnded(); }, Qt::QueuedConnection);
}

void ProjectLifecycle::stopWatchingExports()
{
    // Later: this may run inside the watch's own delivery of an export's end.
    if (m_exportWatch)
        m_exportWatch->deleteLater();
    m_exportWatch = nullptr;
}

void ProjectLifecycle::exportsEnded()
{
    if (m_phase != Phase::asking || !m_leave || m_leave->waitsForDialogs
        || m_leave->questions.value(0) != Question::stopExport)
        return;
    const ExportWriter *exports = ExportWriter::find(*m_host.shownSession());
    if (exports && (exports->isWriting() || exports->waitingCount() > 0))
        return;
    // Nothing is left to stop: the question goes. An export that failed is told first, and the leave goes on only
    // once its alert has been read, so that the researcher never takes the question's going for "exported".
    const Transition transition(*this);
    stopWatchingExports();
    m_leave->questions.removeFirst();
    m_leave->waitsForDialogs = m_leave->exportFailed;
    if (m_window)
        m_window->withdraw(Question::stopExport);
    if (m_leave->waitsForDialogs)
        dialogsAnswered();
    else if (!m_leave->questions.isEmpty())
        askNext();
    else
        leaveAnswered();
}

void ProjectLifecycle::answer(Question question, bool yes)
{
    if (m_phase != Phase::asking || m_leave->waitsForDialogs || m_leave->questions.value(0) != question)
        return;
    const Transition transition(*this);
    if (question == Question::stopExport)
        stopWatchingExports();
    if (!yes) {
        m_leave.reset();
        m_phase = m_job ? Phase::givingUp : Phase::idle;
        // What was asked for meanwhile still counts: the project stays, so it is a leave of its own.
        if (std::optional<Request> held = std::exchange(m_queued, std::nullopt))
            request(std::move(*held));
        return;
    }
    m_leave->questions.removeFirst();
    if (!m_leave->questions.isEmpty()) {
        askNext();
        return;
    }
    leaveAnswered();
}

void ProjectLifecycle::leaveAnswered()
{
    Leave leave = *std::exchange(m_leave, std::nullopt);
    stopWatchingExports();
    m_phase = m_job ? Phase::givingUp : Phase::idle;
    // A request held while the question was up is the newest: it takes the place of the one that asked.
    if (leave.intent == Intent::request && m_queued)
        leave.request = std::exchange(m_queued, std::nullopt);
    proceed(leave.intent, std::move(leave.request), true);
    startWaiting();
}

void ProjectLifecycle::proceed(Intent intent, std::optional<Request> request, bool asked)
{
    switch (intent) {
    case Intent::request:
        // "Stop Export" said that the file is not saved: the export stops now, not once the other project has
        // landed. (A close stops it as the project goes, a quit as the application does.)
        if (ExportWriter *exports = ExportWriter::find(*m_host.shownSession()))
            exports->cancelAll();
        startOrQueue(std::move(*request));
        break;
    case Intent::close:
        m_host.closeShown();
        break;
    case Intent::quit:
        enterQuit();
        // A quit answered at once needs no word: the caller quits on its own answer.
        if (asked && m_window)
            m_window->quit();
        break;
    }
}

std::optional<QString> ProjectLifecycle::storedTitle(const BrevaneDatabase &store)
{
    try {
        const std::optional<Project> project = store.fetchProject();
        return project ? project->title : QString();
    } catch (const std::exception &) {
        // An unreadable header keeps the title last seen.
        return std::nullopt;
    }
}

void ProjectLifecycle::settleForQuit()
{
    if (m_phase != Phase::quitting)
        enterQuit();
    stopWatchingExports();
    if (!m_job)
        return;
    const bool creating = m_underWay->kind == Kind::create;
    if (!creating)
        m_job->cancel();
    // The worker is waited for, not left to run on as the process ends around it.
    const bool returned = m_job->waitForWorker(quitWaitMilliseconds);
    // The package a create made is the researcher's: listed, though never shown.
    if (creating && returned && QFileInfo::exists(QDir(m_underWay->packagePath).filePath(PackageLayout::metaFileName)))
        m_host.listUnshown(m_underWay->packagePath, m_underWay->newProject->title);
}
