#include "ProjectLifecycle.h"

#include "app/JobRunner.h"
#include "app/ProjectSession.h"
#include "reports/ExportWriter.h"

#include <BrevaneData/PackageLayout.h>

#include <QDir>
#include <QFileInfo>

namespace {

// The worker of a given-up open stops within moments and a create is brief; only a disk that does not answer at
// all keeps quitting waiting this long, and the process then ends around it.
constexpr int quitWaitMilliseconds = 60'000;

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
    if (m_phase == Phase::asking) {
        // Held until the question is answered: it then waits behind what the answer lets go ahead, or, after a
        // Cancel, is a leave of its own.
        m_queued = std::move(request);
        return true;
    }
    // A project the researcher works in is left first: what it holds is stored, and what would be lost is asked.
    if (m_host.shownSession() && projectTakesInput())
        beginLeave(Intent::request, std::move(request));
    else
        startOrQueue(std::move(request));
    return true;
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
    connect(m_job, &Job::failed, this, [this, request](const QString &message) { failed(request, message); });
    // A job ends after its outcome has landed, or once it was given up and its worker has returned.
    connect(m_job, &Job::ended, this, [this, job = m_job.data()] { workerEnded(job); });
}

void ProjectLifecycle::landed(const Request &request, OpenedPackage opened)
{
    const Transition transition(*this);
    if (m_phase == Phase::listing)
        m_host.listUnshown(request.packagePath, opened.title);
    else if (m_phase == Phase::opening)
        m_host.show(request, std::move(opened));
}

void ProjectLifecycle::failed(const Request &request, const QString &message)
{
    const Transition transition(*this);
    if (m_phase != Phase::opening)
        return;
    // Nobody asked for the reopen at launch: a project that no longer opens leaves the list without a word.
    if (request.kind == Kind::reopen)
        m_host.dropFailedReopen(request.packagePath);
    else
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
    emit quitBegan();
    if (m_host.shownSession() && projectTakesInput())
        beginLeave(Intent::quit, std::nullopt);
    else
        m_phase = Phase::quitting;
    return m_phase == Phase::quitting;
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
    askNext();
}

void ProjectLifecycle::askNext()
{
    const Question question = m_leave->questions.first();
    if (m_askerOwner && m_ask)
        m_ask(question);
    else
        answer(question, true);
}

void ProjectLifecycle::answer(Question question, bool yes)
{
    if (m_phase != Phase::asking || m_leave->questions.first() != question)
        return;
    const Transition transition(*this);
    if (!yes) {
        const Intent intent = m_leave->intent;
        m_leave.reset();
        m_phase = m_job ? Phase::givingUp : Phase::idle;
        if (intent == Intent::quit)
            emit quitCalledOff();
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
    Leave leave = *std::exchange(m_leave, std::nullopt);
    m_phase = m_job ? Phase::givingUp : Phase::idle;
    // A request held while the question was up is the newest: it takes the place of the one that asked.
    if (leave.intent == Intent::request && m_queued)
        leave.request = std::exchange(m_queued, std::nullopt);
    proceed(leave.intent, std::move(leave.request), true);
    startWaiting();
}

void ProjectLifecycle::proceed(Intent intent, std::optional<Request> request, bool asked)
{
    // Exports still being written go on until the project goes: an open that then fails loses nothing.
    switch (intent) {
    case Intent::request:
        startOrQueue(std::move(*request));
        break;
    case Intent::close:
        m_host.closeShown();
        break;
    case Intent::quit:
        m_phase = Phase::quitting;
        m_queued.reset();
        // A quit answered at once needs no word: the caller quits on its own answer.
        if (asked)
            emit quitConfirmed();
        break;
    }
}

void ProjectLifecycle::setQuestionAsker(QObject *owner, std::function<void(Question)> ask)
{
    m_askerOwner = owner;
    m_ask = std::move(ask);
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
    m_phase = Phase::quitting;
    m_queued.reset();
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
