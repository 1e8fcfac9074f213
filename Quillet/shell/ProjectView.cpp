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
#include "recordings/RetranscriptionSheet.h"
#include "reports/ExportProgressBar.h"
#include "reports/ExportWriter.h"
#include "services/TranscriptionCoordinator.h"

#include <BrevaneTranscription/TranscriptionEngine.h>

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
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

// What a transcription sheet's answers do in the window's state.
struct TranscriptionSheetActions
{
    void (ProjectViewState::*chooseSpeakerCount)(std::optional<int>);
    void (ProjectViewState::*start)();
    void (ProjectViewState::*cancel)();
};

// Opens a sheet made by `make` while its request is pending, or closes the one shown once it no longer is. Each
// sheet answers once; the pointer is cleared at once, so a new request gets a sheet of its own even while the old
// one is still on its way out.
template<typename Sheet, typename Make>
void updateTranscriptionSheet(QWidget *view, ProjectViewState *state, QPointer<Sheet> &shown, bool isPending, Make make,
                              TranscriptionSheetActions actions)
{
    if (isPending && !shown) {
        Sheet *sheet = make();
        shown = sheet;
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        const auto answer = [view, state, sheet, &shown](void (ProjectViewState::*act)()) {
            return [view, state, sheet, &shown, act] {
                sheet->disconnect(view);
                shown.clear();
                (state->*act)();
            };
        };
        QObject::connect(sheet, &Sheet::speakerCountChosen, state, actions.chooseSpeakerCount);
        QObject::connect(sheet, &Sheet::cancelClicked, view, answer(actions.cancel));
        QObject::connect(sheet, &QDialog::accepted, view, answer(actions.start));
        QObject::connect(sheet, &QDialog::rejected, view, answer(&ProjectViewState::dismissTranscriptionSheets));
        sheet->open();
    } else if (!isPending && shown) {
        shown->disconnect(view);
        shown->close();
        shown.clear();
    }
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
    connect(&exports, &ExportWriter::failed, this, [this](const QString &message, QObject *requester) {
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
        m_state->presentError(tr("Couldn't Export"), message);
    });
    m_state->setExportStopConfirmer([this](ExportWriter &writer) { return confirmExportStop(writer); });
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
    // Nor does the window open with the keyboard on that button, the first control in it: it starts in the list.
    m_sidebar->list()->setFocus(Qt::OtherFocusReason);
    connect(m_state.get(), &ProjectViewState::loadErrorChanged, this, &ProjectView::showLoadError);
    connect(m_state.get(), &ProjectViewState::presentationChanged, this, &ProjectView::updatePresentations);
    connect(m_state.get(), &ProjectViewState::importPanelRequested, this, &ProjectView::presentImportPanel);
    connect(m_state.get(), &ProjectViewState::importProgressChanged, this, &ProjectView::showImportProgress);
    // Bounces the window in the task bar when the application is not the active one.
    connect(m_state.get(), &ProjectViewState::attentionRequested, this, [this] { QApplication::alert(window()); });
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

ProjectView::~ProjectView() = default;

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

void ProjectView::updatePresentations()
{
    if (m_state->renamingRecording() && !m_recordingRenameSheet) {
        m_recordingRenameSheet
            = new TextPromptSheet(tr("Rename Recording"), tr("Recording name"), m_state->renameRecordingText(), this);
        m_recordingRenameSheet->setAttribute(Qt::WA_DeleteOnClose);
        connect(m_recordingRenameSheet->field(), &QLineEdit::textChanged, m_state.get(),
                &ProjectViewState::setRenameRecordingText);
        connect(m_recordingRenameSheet, &QDialog::accepted, m_state.get(), &ProjectViewState::saveRecordingRename);
        connect(m_recordingRenameSheet, &QDialog::rejected, m_state.get(), &ProjectViewState::cancelRecordingRename);
        m_recordingRenameSheet->open();
    } else if (!m_state->renamingRecording() && m_recordingRenameSheet) {
        m_recordingRenameSheet->disconnect(m_state.get());
        m_recordingRenameSheet->close();
    }

    if (m_state->pendingDeleteRecording() && !m_deleteConfirmation) {
        const Recording recording = *m_state->pendingDeleteRecording();
        QPushButton *remove = nullptr;
        m_deleteConfirmation = BrevaneAlert::confirmDestructive(
            this, tr("Delete This Recording?"),
            tr("This permanently deletes %1, its transcript, and any codes applied to it. The source media file is "
               "also removed. This can't be undone.")
                .arg(recording.displayName),
            tr("Delete"), &remove);
        QMessageBox *box = m_deleteConfirmation;
        connect(box, &QMessageBox::finished, this, [this, box, remove, recording] {
            const bool confirmed = box->clickedButton() == remove;
            // The box is on its way out: a new request gets a box of its own.
            m_deleteConfirmation.clear();
            m_state->dismissDeleteConfirmation();
            if (confirmed)
                m_state->deleteRecording(recording);
        });
        m_deleteConfirmation->open();
    }

    if (m_state->isRenamingProject() && !m_projectRenameSheet) {
        m_projectRenameSheet
            = new TextPromptSheet(tr("Rename Project"), tr("Project name"), m_state->renameProjectText(), this);
        m_projectRenameSheet->setAttribute(Qt::WA_DeleteOnClose);
        connect(m_projectRenameSheet->field(), &QLineEdit::textChanged, m_state.get(),
                &ProjectViewState::setRenameProjectText);
        connect(m_projectRenameSheet, &QDialog::accepted, m_state.get(), &ProjectViewState::saveProjectRename);
        connect(m_projectRenameSheet, &QDialog::finished, m_state.get(), &ProjectViewState::dismissProjectRename);
        m_projectRenameSheet->open();
    }

    if (m_state->isEditingStudyFrame() && !m_studyFrameSheet) {
        m_studyFrameSheet = new StudyFrameEditorSheet(
            m_state->studyFrame(), [this](const StudyFrame &frame) { return m_state->saveStudyFrame(frame); }, this);
        m_studyFrameSheet->setAttribute(Qt::WA_DeleteOnClose);
        connect(m_studyFrameSheet, &QDialog::finished, m_state.get(), [this] { m_state->setEditingStudyFrame(false); });
        m_studyFrameSheet->open();
    }
    updateTranscriptionSheets();
}

void ProjectView::updateTranscriptionSheets()
{
    ProjectViewState *state = m_state.get();
    updateTranscriptionSheet(
        this, state, m_firstTranscriptionSheet, state->pendingFirstTranscribe().has_value(),
        [this, state] {
            const TranscriptionCoordinator &coordinator = state->appState().transcriptionCoordinator();
            // Read each time the sheet opens: once the model is in, the note about its download goes.
            const QString note = coordinator.engine().isSpeechModelCached()
                ? QString()
                : FirstTranscriptionSheet::downloadNote(coordinator.modelHost());
            return new FirstTranscriptionSheet(*state->pendingFirstTranscribe(), state->firstTranscribeSpeakerHint(),
                                               note, this);
        },
        { &ProjectViewState::setFirstTranscribeSpeakerHint, &ProjectViewState::startFirstTranscription,
          &ProjectViewState::cancelFirstTranscription });
    updateTranscriptionSheet(this, state, m_retranscriptionSheet, state->pendingRetranscribe().has_value(),
                             [this, state] {
                                 return new RetranscriptionSheet(*state->pendingRetranscribe(),
                                                                 state->speakerCountHint(), this);
                             },
                             { &ProjectViewState::setSpeakerCountHint, &ProjectViewState::startRetranscription,
                               &ProjectViewState::cancelRetranscription });
}

void ProjectView::showImportProgress()
{
    const std::optional<ProjectViewState::ImportProgress> progress = m_state->importProgress();
    if (!progress) {
        if (m_importProgress) {
            m_importProgress->disconnect(this);
            m_importProgress->disconnect(m_state.get());
            m_importProgress->close();
            m_importProgress->deleteLater();
        }
        return;
    }
    if (!m_importProgress) {
        m_importProgress = new QProgressDialog(this);
        m_importProgress->setWindowModality(Qt::WindowModal);
        m_importProgress->setWindowTitle(tr("Import Recording"));
        m_importProgress->setRange(0, 1000);
        // A short copy comes and goes without a dialog flashing up.
        m_importProgress->setMinimumDuration(400);
        m_importProgress->setAutoClose(false);
        m_importProgress->setAutoReset(false);
        // The file's name is the researcher's: never read as markup.
        auto *label = new QLabel(m_importProgress);
        label->setTextFormat(Qt::PlainText);
        m_importProgress->setLabel(label);
        connect(m_importProgress, &QProgressDialog::canceled, m_state.get(), &ProjectViewState::cancelImports);
    }
    m_importProgress->setLabelText(tr("Copying %1 into the project\u2026").arg(progress->fileName));
    m_importProgress->setValue(int(progress->fraction * 1000.0));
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
    connect(panel, &QFileDialog::fileSelected, m_state.get(), [this](const QString &path) {
        if (!path.isEmpty())
            m_state->importAndTranscribe(path);
    });
    panel->open();
}
