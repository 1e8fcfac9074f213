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
    m_state->setExportStopConfirmer([this](ExportWriter &writer) { return confirmExportStop(writer); });
    m_state->setUnsavedWritingConfirmer([this] { return confirmUnsavedWritingLost(); });
    // Save panels still open when another project is asked for wait with the window, and go with the project.
    connect(&appState, &AppState::openingChanged, &exports,
            [&appState, &exports] { exports.setPanelsOnHold(appState.isOpening()); });
    connect(split, &QSplitter::splitterMoved, this, [&appState, split] {
        appState.settings().setValue(QStringLiteral("window/sidebarWidth"), split->sizes().value(0));
    });

    // A screen that goes hands the keyboard to the next control of the window, the sidebar's "Close Project", where
    // a stray Space closes the project: the new screen takes it instead (from that button too, after a shortcut).
    // In the sidebar's list it stays, to walk on through the places.
    connect(m_router, &ScreenRouter::screenChanged, this, [this] {
        if (!m_sidebar->list()->isAncestorOf(window()->focusWidget()))
            m_router->focusScreen();
    });
    // Nor does a control of the screen that turns off or goes under the keyboard (a search field while the index is
    // built, a form that closes) hand it on to that button, the next control of the window after the screen's last:
    // the screen keeps it. A control left by the researcher (Tab, a click) is still enabled and shown.
    m_focusGuard = connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
        QWidget *screen = m_router->currentScreen();
        // A screen going as another comes is the router's to hand over.
        if (!old || !now || !screen || !screen->isVisible() || !isEnabled() || !screen->isAncestorOf(old)
            || screen->isAncestorOf(now) || !isAncestorOf(now) || (old->isEnabled() && old->isVisible()))
            return;
        m_router->focusScreen();
    });
    // Nor does the window open with the keyboard on that button, the first control in it: it starts in the list.
    m_sidebar->list()->setFocus(Qt::OtherFocusReason);
    connect(m_state.get(), &ProjectViewState::loadErrorChanged, this, &ProjectView::showLoadError);
    connectFlows();
    connect(m_state.get(), &ProjectViewState::projectTitleChanged, this, &ProjectView::showWhetherReadOnly);
    // The same package opened again keeps this window; whether it can be written may have changed since.
    connect(&appState, &AppState::currentBundleChanged, this, &ProjectView::showWhetherReadOnly);
    showWhetherReadOnly();
    appState.setPendingEditsSaver(this, [this] { return m_state->savePendingEdits(); });
}

bool ProjectView::confirmExportStop(ExportWriter &exports)
{
    QPushButton *stop = nullptr;
    QMessageBox *box = BrevaneAlert::confirmDestructive(this, tr("Stop the Export?"), QString(), QString(), &stop);
    const auto describe = [box, stop, &exports] {
        const int waiting = exports.waitingCount();
        const QString message = ProjectViewState::exportStopMessage(exports.fileName(), waiting);
        // Progress comes many times a second; the text changes only when the file or the count does.
        if (box->informativeText() != message)
            box->setInformativeText(message);
        stop->setText(waiting > 0 ? tr("Stop Exports") : tr("Stop Export"));
    };
    describe();
    bool stopped = false;
    bool nothingLeft = false;
    // The box goes when exec() returns, and these connections with it.
    connect(box, &QMessageBox::buttonClicked, box,
            [&stopped, stop](QAbstractButton *button) { stopped = button == stop; });
    // The question follows the exports while it is open: the next one is named as it starts, a new one waiting is
    // counted, and once the last has ended there is nothing left to lose, so the close goes ahead unasked.
    connect(&exports, &ExportWriter::started, box, describe);
    connect(&exports, &ExportWriter::progressed, box, describe);
    connect(&exports, &ExportWriter::ended, box, [box, &exports, &nothingLeft] {
        if (exports.waitingCount() > 0)
            return;
        nothingLeft = true;
        box->done(QMessageBox::Cancel);
    });
    // Closing waits for the answer: the question comes while the window is being closed.
    box->exec();
    return stopped || nothingLeft;
}

bool ProjectView::confirmUnsavedWritingLost()
{
    QPushButton *discard = nullptr;
    QMessageBox *box = BrevaneAlert::confirmDestructive(this, tr("Discard Unsaved Writing?"),
                                                        m_state->unsavedWritingMessage(), tr("Discard"), &discard);
    bool discarded = false;
    connect(box, &QMessageBox::buttonClicked, box,
            [&discarded, discard](QAbstractButton *button) { discarded = button == discard; });
    // Closing waits for the answer: the question comes while the window is being closed.
    box->exec();
    return discarded;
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
    disconnect(m_focusGuard);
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
    if (!m_state->loadError())
        return;
    m_errorAlert = BrevaneAlert::error(this, m_state->loadErrorTitle(), m_state->loadError()->message);
    connect(m_errorAlert, &QMessageBox::finished, this, [this] { m_state->dismissLoadError(); });
    m_errorAlert->open();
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
