#pragma once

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

class AppState;
class BrevaneBanner;
class ExportWriter;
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

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showLoadError();
    void connectFlows();
    void openFirstTranscriptionSheet(const Recording &recording);
    void openRetranscriptionSheet(const Recording &recording);
    void openRecordingRenameSheet(const Recording &recording);
    void openDeleteConfirmation(const Recording &recording);
    void openProjectRenameSheet(const QString &title);
    void openStudyFrameSheet();
    void showImportProgress();
    void showWhetherReadOnly();
    bool confirmExportStop(ExportWriter &exports);
    bool confirmUnsavedWritingLost();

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
    // Cut as the view goes: its children leaving hand the keyboard on while it is no longer a project view.
    QMetaObject::Connection m_focusGuard;
};
