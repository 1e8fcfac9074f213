#pragma once

#include "ProjectLifecycle.h"
#include "StudyFrameEditorSheet.h"
#include "TextPromptSheet.h"
#include "recordings/FirstTranscriptionSheet.h"
#include "recordings/RecordingImportProgressDialog.h"
#include "recordings/RetranscriptionSheet.h"

#include <BrevaneModel/Recording.h>

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class AppState;
class BrevaneBanner;
class ProjectSidebarView;
class ProjectViewState;
class ScreenRouter;

// The main window's content while a project is open: the sidebar, the routed screen, and the window's alert and
// dialogs. A dialog opens when the state or one of its flows asks for it, and hands its answer back to them.
class ProjectView : public QWidget
{
    Q_OBJECT

public:
    ProjectView(AppState &appState, std::unique_ptr<ProjectViewState> state, QWidget *parent = nullptr);
    ~ProjectView() override;

    ProjectViewState &state() const { return *m_state; }
    ProjectSidebarView *sidebar() const { return m_sidebar; }
    ScreenRouter *router() const { return m_router; }
    QMessageBox *errorAlert() const { return m_errorAlert; }
    TextPromptSheet *recordingRenameSheet() const { return m_recordingRenameSheet; }
    TextPromptSheet *projectRenameSheet() const { return m_projectRenameSheet; }
    QMessageBox *deleteConfirmation() const { return m_deleteConfirmation; }
    StudyFrameEditorSheet *studyFrameSheet() const { return m_studyFrameSheet; }
    FirstTranscriptionSheet *firstTranscriptionSheet() const { return m_firstTranscriptionSheet; }
    RetranscriptionSheet *retranscriptionSheet() const { return m_retranscriptionSheet; }
    RecordingImportProgressDialog *importProgressDialog() const { return m_importProgress; }
    // Shown while the open package cannot be written: it names the project and why.
    BrevaneBanner *readOnlyBanner() const { return m_readOnlyBanner; }

    // Where the import panel starts; the panel itself is the window's.
    void presentImportPanel();

    // The keyboard stays in the screen shown unless the researcher takes it elsewhere: when the screen is replaced,
    // when the control under it turns off or goes, when it is left nowhere, or when the window takes input again
    // after another project was asked for, it lands back in the screen: at `wasAt` when that is still there, else
    // where it last was in the screen, else on the screen's first control.
    enum class Keyboard {
        // Into the screen, unless it is already on a control there.
        toScreen,
        // Only when it is on no control that can take it.
        ifLost,
    };
    void keepKeyboardInScreen(Keyboard rule, QWidget *wasAt = nullptr);

    // Asks what must be answered before the project is left, in a box of the window (the page takes no input while
    // it is up); the answer goes back to the application's state.
    void ask(ProjectLifecycle::Question question);
    // The question up goes unanswered.
    void withdraw(ProjectLifecycle::Question question);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showLoadError();
    void checkKeyboardLater(Keyboard rule);
    void connectFlows();
    void openFirstTranscriptionSheet(const Recording &recording);
    void openRetranscriptionSheet(const Recording &recording);
    void openRecordingRenameSheet(const Recording &recording);
    void openDeleteConfirmation(const Recording &recording);
    void openProjectRenameSheet(const QString &title);
    void openStudyFrameSheet();
    void showImportProgress();
    void showWhetherReadOnly();
    void showQuestion();

    AppState &m_appState;
    std::unique_ptr<ProjectViewState> m_state;
    BrevaneBanner *m_readOnlyBanner;
    ProjectSidebarView *m_sidebar;
    ScreenRouter *m_router;
    QPointer<QMessageBox> m_errorAlert;
    QPointer<TextPromptSheet> m_recordingRenameSheet;
    QPointer<TextPromptSheet> m_projectRenameSheet;
    QPointer<QMessageBox> m_deleteConfirmation;
    QPointer<StudyFrameEditorSheet> m_studyFrameSheet;
    QPointer<FirstTranscriptionSheet> m_firstTranscriptionSheet;
    QPointer<RetranscriptionSheet> m_retranscriptionSheet;
    QPointer<RecordingImportProgressDialog> m_importProgress;
    // The question of a leave the lifecycle asked, and its box once it shows (after any alert up).
    std::optional<ProjectLifecycle::Question> m_asked;
    QPointer<QMessageBox> m_question;
    // Cut as the view goes: its children leaving hand the keyboard on while it is no longer a project view.
    QMetaObject::Connection m_focusGuard;
    // The look at where the keyboard is, waiting for the event loop.
    std::optional<Keyboard> m_keyboardCheck;
};
