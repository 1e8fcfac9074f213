#pragma once

#include <BrevaneData/QProjectBundle.h>
#include <BrevaneModel/Project.h>

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

class Job;
class JobRunner;
class ProjectFileSystem;
class ProjectSession;

// The one owner of a project's comings and goings: opening, creating, reopening at launch, packages handed over by a
// second launch, giving an open up, closing, quitting, and the questions asked before the project shown is left.
// Every such event comes here, is taken in the light of the phase, and leaves one phase; the window follows
// changed(), which comes once per event that changed what it shows.
//
// One open runs at a time (two would race for a package's database), and at most one request waits behind it: the
// newest. The project shown is left only once: its waiting writing is stored and the questions it needs ("Stop the
// Export?", "Discard Unsaved Writing?") are answered when a request is made; nothing is stopped or let go until
// every answer is yes, and a Cancel keeps the project as it was. From then until the request lands, fails or is given
// up, the project shown takes no input, so nothing needs asking again.
//
// The window and the desktop are events here too: a package handed over by a second launch is taken or refused
// here (refused once a quit is asked for, so that the launch opens it itself), waits here while a dialog of the
// window is up, and opens at the next launch when the application quits before it could; a question goes by itself
// only here, and never while another dialog is up.
class ProjectLifecycle : public QObject
{
    Q_OBJECT

public:
    enum class Phase {
        // Nothing under way.
        idle,
        // The project shown is about to be left and a question waits for the researcher's answer.
        asking,
        // An open, create or reopen runs and lands in the window.
        opening,
        // An open was given up: its worker stops at a safe point, and nothing of it lands.
        givingUp,
        // A create put aside by a close: it is the researcher's package all the same, and lands in Open Recent.
        listing,
        // The application quits: nothing more is taken.
        quitting,
    };
    enum class Kind { open = 1, create, reopen };
    // The questions a project may need answered before it is left, asked in this order.
    enum class Question { stopExport = 1, discardWriting };

    struct Request
    {
        QString packagePath;
        Kind kind = Kind::open;
        // The package, resolved: what an open under way or the project shown is compared with.
        QString key;
        // Set for a create: the header to store, and the version text the package records.
        std::optional<Project> newProject;
        QString appVersion;
        // The reopen at launch waiting behind a package handed over at launch: it goes ahead only when nothing
        // opened.
        bool onlyIfNothingOpened = false;
        // A second launch handed it over and was told it was taken: it opens now, or at the next launch.
        bool handedOver = false;
    };
    // What the job runner hands back: the package, and its title as stored when it could be read.
    struct OpenedPackage
    {
        QProjectBundle bundle;
        std::optional<QString> title;
    };

    // What the lifecycle works with and on: the application's state, which owns it. Every event's outcome lands
    // here; nothing of it is the lifecycle's to keep.
    class Host
    {
    public:
        virtual JobRunner &jobs() const = 0;
        virtual const ProjectFileSystem &fileSystem() const = 0;
        // The session of the project shown; none at the start window.
        virtual ProjectSession *shownSession() const = 0;
        // The package shown, resolved as Request::key is; empty at the start window.
        virtual QString shownKey() const = 0;
        // The package opened or created lands in the window, or (a create put aside) in Open Recent only.
        virtual void show(const Request &request, OpenedPackage opened) = 0;
        virtual void listUnshown(const QString &packagePath, const std::optional<QString> &title) = 0;
        // A package handed over that the quit came before: it is listed, and the one the next launch reopens.
        virtual void reopenAtNextLaunch(const QString &packagePath) = 0;
        // A reopen at launch that failed leaves the list without a word; any other failure is told.
        virtual void dropFailedReopen(const QString &packagePath) = 0;
        virtual void presentOpenFailure(const QString &message) = 0;
        // The project shown goes: the start window shows.
        virtual void closeShown() = 0;

    protected:
        ~Host() = default;
    };

    // The window that shows the project: it asks the questions, and is what the desktop brings forward. Nothing here
    // draws; every answer comes back as an event (answer(), dialogsAnswered()).
    class Window
    {
    public:
        // Shows the question; the researcher's answer comes back through answer().
        virtual void ask(Question question) = 0;
        // The question up needs no answer any more (what it asked about has ended): it goes unanswered.
        virtual void withdraw(Question question) = 0;
        // A dialog of the window waits for the researcher (a sheet, an alert, a panel, a question).
        virtual bool isDialogUp() const = 0;
        // Brings the window forward, and the dialog up with it, the keyboard where it was in the dialog.
        virtual void bringForward() = 0;
        // Every question of a quit was answered yes: the window goes and the application quits.
        virtual void quit() = 0;

    protected:
        ~Window() = default;
    };

    explicit ProjectLifecycle(Host &host);
    ~ProjectLifecycle() override;

    // The project's title as stored, empty when the package has no header; nothing when it cannot be read.
    static std::optional<QString> storedTitle(const BrevaneDatabase &store);

    Phase phase() const { return m_phase; }
    // What the worker under way works on (opening, giving up or listing); none while no worker runs.
    const Request *underWay() const { return m_job && m_underWay ? &*m_underWay : nullptr; }
    // The request the window names in its band: the one waiting, else the one under way; none when the band goes.
    const Request *shownRequest() const;
    // The project shown takes the researcher's input: no open is named in the band, no question is up, and the
    // application is not quitting.
    bool projectTakesInput() const;
    // Nothing runs, waits or is asked: what the researcher sees is final until the next request.
    bool isSettled() const { return m_phase == Phase::idle && !m_queued && !m_job && !m_heldForDialogs; }
    // The package of `key` is the one on its way (named in the band, or waiting for a dialog), or else the one shown:
    // asking for it again changes nothing.
    bool isShownOrOnItsWay(const QString &key) const;

    // The researcher (or a hand-over) asks for a package. False when nothing was asked for: the application is
    // quitting or a question is up. A request made while another is under way waits for it; of several waiting, the
    // last counts; one for the package already on its way changes nothing.
    bool request(Request request);
    // The reopen at launch: starts now, or waits behind a package handed over at launch and goes ahead only when
    // that one did not open.
    void reopen(Request request);
    // Gives up what the band names: the open under way with any request waiting behind it (a reopen at launch
    // included). A create goes on to its end, as a package half made would be nobody's.
    void cancel();
    // Leaves the project shown, asking first what must be asked. While the band shows, it gives up what is under
    // way (a create is listed when it lands) and closes at once: the project was left as the request was made.
    void close();
    // True when the application may quit now; false while a question is asked first (the window's quit() follows a
    // yes to every one) or one is already up.
    bool quit();
    // A second launch hands over a package (none: the application's icon, which names nothing). True when this
    // instance takes it; the launch then exits. Nothing is taken once the application quits, and no package while
    // the quit's question is up: the launch opens it itself. A launch that names nothing brings the window forward.
    // A package taken while a dialog of the window is up waits for the dialog to be answered; one that is the
    // project shown, or already on its way, changes nothing.
    bool handOver(std::optional<Request> request);
    // The window's answer to Window::ask(); a "no" keeps the project as it was and calls off what asked.
    void answer(Question question, bool yes);
    // Every dialog of the window has been answered: what waited for that goes ahead.
    void dialogsAnswered();
    // The window the lifecycle works with; while there is none, nothing is asked (every answer is yes) and no
    // dialog is up.
    void setWindow(Window *window) { m_window = window; }
    // Quitting: gives up an open under way and waits for its worker, so that nothing is left working on a package
    // as the process ends; a create under way is waited for and listed.
    void settleForQuit();

signals:
    // The phase, the band's request or whether the project takes input changed; once per event.
    void changed();

private:
    enum class Intent { request, close, quit };
    struct Leave
    {
        Intent intent = Intent::request;
        std::optional<Request> request;
        QList<Question> questions;
        // An export asked about failed: its alert is read before the leave goes on.
        bool exportFailed = false;
        // Nothing is asked now: the leave goes on once the window's dialogs (the failure's alert) are answered.
        bool waitsForDialogs = false;
    };
    // What changed() compares: what the window shows of the lifecycle.
    struct Shown
    {
        Phase phase;
        std::optional<QString> bandKey;
        bool bandCreating;
        bool takesInput;
        friend bool operator==(const Shown &, const Shown &) = default;
    };
    class Transition;

    Shown shown() const;
    // Starts the leave of the project shown for `intent`: its writing is stored, and the questions it needs asked.
    void beginLeave(Intent intent, std::optional<Request> request);
    void askNext();
    // Follows the exports of the project being left while "Stop the Export?" is up.
    void watchExports();
    void stopWatchingExports();
    void exportsEnded();
    // The questions of the leave are all answered yes (or went by themselves): it goes ahead.
    void leaveAnswered();
    // The application quits: nothing more is taken, and a package handed over that has not opened is kept for the
    // next launch.
    void enterQuit();
    void keepHandOverForNextLaunch();
    // Every question was answered yes (or none was needed): the leave goes ahead. `asked` when the researcher answered
    // at least one, which a quit then tells the window (Window::quit()).
    void proceed(Intent intent, std::optional<Request> request, bool asked);
    // Starts `request` on the job runner now, or once the worker under way has returned.
    void startOrQueue(Request request);
    void start(Request request);
    void landed(const Request &request, OpenedPackage opened);
    // `elsewhere`: another running Quillet holds the package, which therefore still opens.
    void failed(const Request &request, const QString &message, bool elsewhere);
    void workerEnded(Job *job);
    // Starts what waits, once nothing runs.
    void startWaiting();
    // Gives up the open under way, if one runs; a create goes on to its end, and with `listCreate` lands in Open
    // Recent only.
    void giveUpUnderWay(bool listCreate);

    Host &m_host;
    Phase m_phase = Phase::idle;
    // What the worker under way does (opening, givingUp, listing; in asking, a given-up one may still drain).
    std::optional<Request> m_underWay;
    QPointer<Job> m_job;
    // At most one request waits, the newest.
    std::optional<Request> m_queued;
    // Set while asking.
    std::optional<Leave> m_leave;
    // A package handed over while a dialog of the window was up: it waits for the dialog's answer (opening now
    // would take the window's input away from it), the newest winning.
    std::optional<Request> m_heldForDialogs;
    // Lives while "Stop the Export?" is up: the exports' signals reach the lifecycle through it.
    QPointer<QObject> m_exportWatch;
    Window *m_window = nullptr;
    bool m_inTransition = false;
};
