#include "ProjectView.h"

#include "AppState.h"
#include "ProjectSidebarView.h"
#include "ProjectViewState.h"
#include "ScreenRouter.h"
#include "StudyFrameEditorSheet.h"
#include "TextPromptSheet.h"
#include "design/BrevaneAlert.h"
#include "design/BrevaneBanner.h"
#include "design/BrevaneColor.h"
#include "recordings/FirstTranscriptionSheet.h"
#include "recordings/RecordingDeleteConfirmation.h"
#include "recordings/RecordingEditFlow.h"
#include "recordings/RecordingImportFlow.h"
#include "recordings/RecordingImportProgressDialog.h"
#include "recordings/RetranscriptionSheet.h"
#include "recordings/TranscriptionFlow.h"
#include "reports/ExportProgressBar.h"
#include "reports/ExportWriter.h"
#include "services/FileExport.h"
#include "services/TranscriptionCoordinator.h"

#include <BrevaneTranscription/TranscriptionEngine.h>

#include <QApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QShowEvent>
#include <QSplitter>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace {

// Shows `sheet` in `shown`, in place of one still open (asked again for another recording), and forgets it once it
// has answered, so the next request gets a sheet of its own even while this one is still on its way out.
template<typename Sheet> void present(QPointer<Sheet> &shown, Sheet *sheet)
{
    if (shown) {
        shown->disconnect();
        shown->close();
    }
    shown = sheet;
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(sheet, &QDialog::finished, sheet, [&shown, sheet] {
        if (shown == sheet)
            shown.clear();
    });
    sheet->open();
}

} // namespace

ProjectView::ProjectView(AppState &appState, std::unique_ptr<ProjectViewState> state, QWidget *parent)
    : QWidget(parent)
    , m_appState(appState)
    , m_state(std::move(state))
{
    // Small enough for a 1024 by 700 screen with a panel; screens narrower than their panes scroll.
    setMinimumSize(720, 480);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_readOnlyBanner = new BrevaneBanner(QStringLiteral("lock.shield"), BrevaneColor::ink(), this);
    m_readOnlyBanner->setObjectName(QStringLiteral("readOnlyBanner"));
    column->addWidget(m_readOnlyBanner);
    auto *layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    column->addLayout(layout, 1);
    auto *split = new QSplitter(Qt::Horizontal, this);
    split->setChildrenCollapsible(false);
    m_sidebar = new ProjectSidebarView(*m_state, split);
    m_router = new ScreenRouter(*m_state, split);
    split->addWidget(m_sidebar);
    split->addWidget(m_router);
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    const int sidebarWidth = appState.settings().value(QStringLiteral("window/sidebarWidth"), 260).toInt();
    split->setSizes({ std::max(230, sidebarWidth), 920 });
    layout->addWidget(split);
    // The project's exports go on whatever screen is shown: this strip tells of them once their screen is gone.
    ExportWriter &exports = ExportWriter::of(m_state->session());
    column->addWidget(new ExportProgressBar(exports, this));
    connect(&exports, &ExportWriter::failed, this, [this](const QString &message, QObject *requester, QString title) {
        // The screen that asked tells its own failure while the part of it that asked is shown. A screen left (or
        // going) cannot, nor can a hidden part of the screen shown (the Methodology report behind another tab).
        const QWidget *screen = m_router->currentScreen();
        for (QObject *owner = requester; owner; owner = owner->parent()) {
            if (const auto *asking = qobject_cast<const QWidget *>(owner)) {
                if (screen && asking->isVisible() && (asking == screen || screen->isAncestorOf(asking)))
                    return;
                break;
            }
        }
        m_state->presentError(title, message); // worded as the screen that asked would
    });
    // The window's save panels are its own: they take no input while the window takes none (another project is on
    // its way), and close, unanswered, as it goes.
    exports.setLocationChooser([this](const QString &suggestedName, const QString &fileExtension,
                                      std::function<void(const QString &filePath)> onChosen) {
        FileExport::chooseLocation(suggestedName, fileExtension, std::move(onChosen), this);
    });
    connect(split, &QSplitter::splitterMoved, this, [&appState, split] {
        appState.settings().setValue(QStringLiteral("window/sidebarWidth"), split->sizes().value(0));
    });

    // The keyboard stays in the screen unless the researcher takes it elsewhere (see keepKeyboardInScreen). A screen
    // replaced takes it, unless it is walking through the sidebar's list.
    connect(m_router, &ScreenRouter::screenChanged, this, [this] {
        if (!m_sidebar->list()->isAncestorOf(window()->focusWidget()))
            keepKeyboardInScreen(Keyboard::toScreen);
    });
    // A control of the screen that turns off or goes under the keyboard (a search field while the index is built, a
    // form that closes, a Cancel that hides) hands it on to the window's next control, the sidebar's "Close Project",
    // where a stray Space closes the project, or leaves it nowhere. A control the researcher left (Tab, a click) is
    // still enabled and shown.
    m_focusGuard = connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
        QWidget *screen = m_router->currentScreen();
        if (!old || !screen || !screen->isAncestorOf(old) || (now && screen->isAncestorOf(now)))
            return;
        if (!now)
            checkKeyboardLater(Keyboard::ifLost);
        else if (!(old->isEnabled() && old->isVisible()))
            checkKeyboardLater(Keyboard::toScreen);
    });
    qApp->installEventFilter(this);
    // The window opens with the keyboard in the list, not on "Close Project", the first control in it.
    m_sidebar->list()->setFocus(Qt::OtherFocusReason);
    connect(m_state.get(), &ProjectViewState::loadErrorChanged, this, &ProjectView::showLoadError);
    connectFlows();
    connect(m_state.get(), &ProjectViewState::projectTitleChanged, this, &ProjectView::showWhetherReadOnly);
    // The same package opened again keeps this window; whether it can be written may have changed since.
    connect(&appState, &AppState::currentBundleChanged, this, &ProjectView::showWhetherReadOnly);
    showWhetherReadOnly();
}

void ProjectView::ask(ProjectLifecycle::Question question)
{
    m_asked = question;
    showQuestion();
}

void ProjectView::withdraw(ProjectLifecycle::Question question)
{
    if (m_asked != question)
        return;
    // Goes unanswered: what it asked about has ended.
    m_asked.reset();
    if (QMessageBox *box = std::exchange(m_question, nullptr)) {
        box->disconnect(&m_appState);
        box->close();
    }
}

void ProjectView::showQuestion()
{
    if (!m_asked || m_question)
        return;
    // An alert telling why writing was refused comes first: the question that follows refers to it. Looked at again
    // once it goes (a later alert that replaces it is waited for in turn, see showLoadError()).
    if (m_errorAlert && m_errorAlert->isVisible()) {
        connect(m_errorAlert, &QDialog::finished, this, &ProjectView::showQuestion,
                Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
        connect(m_errorAlert, &QObject::destroyed, this, &ProjectView::showQuestion,
                Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
        return;
    }
    const ProjectLifecycle::Question question = *m_asked;
    // The question is the window's, not the page's: the page takes no input while it is up.
    QPushButton *yes = nullptr;
    QMessageBox *box = nullptr;
    if (question == ProjectLifecycle::Question::discardWriting) {
        box = BrevaneAlert::confirmDestructive(window(), tr("Discard Unsaved Writing?"),
                                               m_state->unsavedWritingMessage(), tr("Discard"), &yes);
    } else {
        box = BrevaneAlert::confirmDestructive(window(), tr("Stop the Export?"), QString(), QString(), &yes);
        ExportWriter &exports = ExportWriter::of(m_state->session());
        const auto describe = [box, yes, &exports] {
            const int waiting = exports.waitingCount();
            const QString message = ProjectViewState::exportStopMessage(exports.fileName(), waiting);
            // Progress comes many times a second; the text changes only when the file or the count does.
            if (box->informativeText() != message)
                box->setInformativeText(message);
            yes->setText(waiting > 0 ? tr("Stop Exports") : tr("Stop Export"));
        };
        describe();
        // The question follows the exports while it is open: the next one is named as it starts, and a new one
        // waiting is counted. Once nothing is left to stop, it is withdrawn.
        connect(&exports, &ExportWriter::started, box, describe);
        connect(&exports, &ExportWriter::progressed, box, describe);
    }
    m_question = box;
    box->setAttribute(Qt::WA_DeleteOnClose);
    // One answer, however the box goes (a button, Escape, its window closed): anything but the yes button is Cancel.
    connect(box, &QMessageBox::finished, &m_appState,
            [&appState = m_appState, view = QPointer<ProjectView>(this), box, yes, question] {
                if (view) {
                    view->m_asked.reset();
                    view->m_question = nullptr;
                }
                appState.answer(question, box->clickedButton() == yes);
            });
    box->open();
}

void ProjectView::showWhetherReadOnly()
{
    const std::optional<QProjectBundle> &bundle = m_appState.currentBundle();
    std::optional<ProjectReadOnlyError> readOnly;
    if (bundle)
        readOnly = bundle->readOnly();
    m_readOnlyBanner->setVisible(readOnly.has_value());
    if (readOnly)
        m_readOnlyBanner->setText(readOnly->message() + tr(" You can still read, search and export it."));
    setWindowTitle(readOnly ? tr("%1 (Read-Only)").arg(m_state->projectTitle()) : m_state->projectTitle());
}

ProjectView::~ProjectView()
{
    qApp->removeEventFilter(this);
    disconnect(m_focusGuard);
}

bool ProjectView::eventFilter(QObject *watched, QEvent *event)
{
    // A control hidden or turned off while it has the keyboard may keep it, unseen, with no change of focus to tell:
    // looked at once the event loop has finished with it.
    if (event->type() == QEvent::Hide || event->type() == QEvent::EnabledChange) {
        auto *changed = qobject_cast<QWidget *>(watched);
        QWidget *focus = window()->focusWidget();
        QWidget *screen = m_router->currentScreen();
        if (changed && focus && screen && (changed == focus || changed->isAncestorOf(focus))
            && screen->isAncestorOf(focus))
            checkKeyboardLater(Keyboard::ifLost);
    }
    return QWidget::eventFilter(watched, event);
}

void ProjectView::checkKeyboardLater(Keyboard rule)
{
    // Once the event loop has finished what moved the keyboard (a screen being replaced, a form closing): the
    // stricter of the rules asked for meanwhile counts.
    const bool queued = m_keyboardCheck.has_value();
    if (!queued || rule == Keyboard::toScreen)
        m_keyboardCheck = rule;
    if (!queued)
        QMetaObject::invokeMethod(
            this, [this] { keepKeyboardInScreen(*std::exchange(m_keyboardCheck, std::nullopt)); },
            Qt::QueuedConnection);
}

void ProjectView::keepKeyboardInScreen(Keyboard rule, QWidget *wasAt)
{
    QWidget *screen = m_router->currentScreen();
    // While the window takes no input (a project on its way) the band keeps the keyboard.
    if (!screen || !isEnabled() || !isVisible())
        return;
    // A page that took the keyboard for want of a control (a stacked page switched under it) takes no key either.
    const auto takes = [](const QWidget *control) {
        return control && control->isVisible() && control->isEnabled() && control->focusPolicy() != Qt::NoFocus;
    };
    if (takes(wasAt) && isAncestorOf(wasAt)) {
        wasAt->setFocus(Qt::OtherFocusReason);
        return;
    }
    QWidget *focus = window()->focusWidget();
    if (takes(focus) && (rule == Keyboard::ifLost || screen->isAncestorOf(focus)))
        return;
    m_router->focusScreen();
}

void ProjectView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Each time the window comes on screen, not only the first.
    if (!event->spontaneous())
        m_state->loadProject();
}

void ProjectView::showLoadError()
{
    if (m_errorAlert) {
        m_errorAlert->disconnect(this);
        m_errorAlert->close();
        m_errorAlert->deleteLater();
    }
    if (m_state->loadError()) {
        m_errorAlert = BrevaneAlert::error(this, m_state->loadErrorTitle(), m_state->loadError()->message);
        connect(m_errorAlert, &QMessageBox::finished, this, [this] { m_state->dismissLoadError(); });
        m_errorAlert->open();
    }
    // A question waiting for the alert it replaced waits for this one.
    showQuestion();
}

void ProjectView::connectFlows()
{
    ProjectViewState *state = m_state.get();
    connect(&state->imports(), &RecordingImportFlow::fileRequested, this, &ProjectView::presentImportPanel);
    connect(&state->imports(), &RecordingImportFlow::progressChanged, this, &ProjectView::showImportProgress);
    TranscriptionFlow *transcriptions = &state->transcriptions();
    connect(transcriptions, &TranscriptionFlow::firstTranscriptionRequested, this,
            &ProjectView::openFirstTranscriptionSheet);
    connect(transcriptions, &TranscriptionFlow::retranscriptionRequested, this, &ProjectView::openRetranscriptionSheet);
    // Bounces the window in the task bar when the application is not the active one.
    connect(transcriptions, &TranscriptionFlow::attentionRequested, this, [this] { QApplication::alert(window()); });
    connect(&state->recordingEdits(), &RecordingEditFlow::renameRequested, this,
            &ProjectView::openRecordingRenameSheet);
    connect(&state->recordingEdits(), &RecordingEditFlow::deletionRequested, this,
            &ProjectView::openDeleteConfirmation);
    connect(state, &ProjectViewState::projectRenameRequested, this, &ProjectView::openProjectRenameSheet);
    connect(state, &ProjectViewState::studyFrameEditorRequested, this, &ProjectView::openStudyFrameSheet);
}

void ProjectView::openFirstTranscriptionSheet(const Recording &recording)
{
    TranscriptionFlow &flow = m_state->transcriptions();
    const TranscriptionCoordinator &coordinator = m_appState.transcriptionCoordinator();
    // Read each time the sheet opens: once the model is in, the note about its download goes.
    const QString note = coordinator.engine().isSpeechModelCached()
        ? QString()
        : FirstTranscriptionSheet::downloadNote(coordinator.modelHost());
    auto *sheet = new FirstTranscriptionSheet(recording, flow.firstTranscribeSpeakerHint(), note, this);
    connect(sheet, &FirstTranscriptionSheet::speakerCountChosen, &flow,
            &TranscriptionFlow::setFirstTranscribeSpeakerHint);
    // Each answer once: the sheet goes quiet as it answers.
    connect(sheet, &FirstTranscriptionSheet::cancelClicked, &flow, [sheet, &flow] {
        sheet->disconnect(&flow);
        flow.cancelFirstTranscription();
    });
    connect(sheet, &QDialog::accepted, &flow, [sheet, &flow] {
        sheet->disconnect(&flow);
        flow.startFirstTranscription();
    });
    connect(sheet, &QDialog::rejected, &flow, [sheet, &flow] {
        sheet->disconnect(&flow);
        flow.dismissTranscriptionSheets();
    });
    present(m_firstTranscriptionSheet, sheet);
}

void ProjectView::openRetranscriptionSheet(const Recording &recording)
{
    TranscriptionFlow &flow = m_state->transcriptions();
    auto *sheet = new RetranscriptionSheet(recording, flow.speakerCountHint(), this);
    connect(sheet, &RetranscriptionSheet::speakerCountChosen, &flow, &TranscriptionFlow::setSpeakerCountHint);
    connect(sheet, &RetranscriptionSheet::cancelClicked, &flow, [sheet, &flow] {
        sheet->disconnect(&flow);
        flow.cancelRetranscription();
    });
    connect(sheet, &QDialog::accepted, &flow, [sheet, &flow] {
        sheet->disconnect(&flow);
        flow.startRetranscription();
    });
    connect(sheet, &QDialog::rejected, &flow, [sheet, &flow] {
        sheet->disconnect(&flow);
        flow.dismissTranscriptionSheets();
    });
    present(m_retranscriptionSheet, sheet);
}

void ProjectView::openRecordingRenameSheet(const Recording &recording)
{
    TextPromptSheet *sheet = TextPromptSheet::recordingRename(recording.displayName, this);
    RecordingEditFlow &flow = m_state->recordingEdits();
    connect(sheet, &QDialog::accepted, &flow,
            [sheet, &flow, recording] { flow.rename(recording, sheet->field()->text()); });
    present(m_recordingRenameSheet, sheet);
}

void ProjectView::openDeleteConfirmation(const Recording &recording)
{
    // One question at a time: asked again while it is open, the open one stands.
    if (m_deleteConfirmation)
        return;
    QPointer<RecordingEditFlow> flow = &m_state->recordingEdits();
    m_deleteConfirmation = RecordingDeleteConfirmation::open(this, recording, [flow, recording] {
        if (flow)
            flow->deleteRecording(recording);
    });
    QMessageBox *box = m_deleteConfirmation;
    // The box is on its way out once answered: a new request gets a box of its own.
    connect(box, &QMessageBox::finished, this, [this, box] {
        if (m_deleteConfirmation == box)
            m_deleteConfirmation.clear();
    });
}

void ProjectView::openProjectRenameSheet(const QString &title)
{
    if (m_projectRenameSheet)
        return;
    TextPromptSheet *sheet = TextPromptSheet::projectRename(title, this);
    connect(sheet, &QDialog::accepted, m_state.get(),
            [this, sheet] { m_state->renameProject(sheet->field()->text()); });
    present(m_projectRenameSheet, sheet);
}

void ProjectView::openStudyFrameSheet()
{
    if (m_studyFrameSheet)
        return;
    auto *sheet = new StudyFrameEditorSheet(
        m_state->studyFrame(), [this](const StudyFrame &frame) { return m_state->saveStudyFrame(frame); }, this);
    connect(sheet, &QDialog::finished, m_state.get(), [this] { m_state->setEditingStudyFrame(false); });
    present(m_studyFrameSheet, sheet);
}

void ProjectView::showImportProgress()
{
    RecordingImportFlow &imports = m_state->imports();
    const std::optional<RecordingImportFlow::Progress> progress = imports.progress();
    if (!progress) {
        if (m_importProgress) {
            m_importProgress->disconnect();
            m_importProgress->close();
            m_importProgress->deleteLater();
        }
        return;
    }
    if (!m_importProgress) {
        m_importProgress = new RecordingImportProgressDialog(this);
        connect(m_importProgress, &QProgressDialog::canceled, &imports, &RecordingImportFlow::cancel);
    }
    m_importProgress->showProgress(progress->fileName, progress->fraction);
}

void ProjectView::presentImportPanel()
{
    auto *panel = new QFileDialog(this, tr("Import Recording"));
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setFileMode(QFileDialog::ExistingFile);
    panel->setNameFilters({ tr("Audio and video (*.m4a *.mp3 *.wav *.aac *.flac *.ogg *.opus *.aif *.aiff *.mp4 *.m4v "
                               "*.mov *.mkv *.webm *.avi)"),
                            tr("All files (*)") });
    panel->setDirectory(QStandardPaths::writableLocation(QStandardPaths::MusicLocation));
    connect(panel, &QFileDialog::fileSelected, &m_state->imports(), &RecordingImportFlow::importFile);
    panel->open();
}
