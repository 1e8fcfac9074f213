#pragma once

#include "app/AppAlertError.h"
#include "app/LatestRead.h"

#include <BrevaneAI/OllamaEnvironment.h>
#include <BrevaneData/CitedEvidenceCount.h>
#include <BrevaneExport/CodeTreeRow.h>
#include <BrevaneModel/Code.h>

#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <optional>

class BrevaneDatabase;
class Job;
class Navigator;
class ProjectChanges;
class ProjectSession;

// The codebook screen without its widgets: every code of the project, the tree it is shown as, deleting and
// merging with their confirmations, the sheets it presents and the local model probe that enables theme
// discovery. Deleting and merging, which move or remove all of a code's coding, are written on the job runner;
// the codes are read there too, when the screen is shown, after its own delete or merge, and whenever the session
// announces a codebook change made elsewhere (a sheet's save, another screen's edit).
class CodebookState : public QObject
{
    Q_OBJECT

public:
    struct MergePlan
    {
        Code source;
        Code target;
    };

    // `window` tells of a delete or merge that fails once the screen has gone.
    CodebookState(ProjectSession &session, const QUrl &localModelUrl, Navigator *window = nullptr,
                  QObject *parent = nullptr);

    ProjectSession &session() const { return m_session; }
    QUrl localModelUrl() const { return m_localModelUrl; }

    // Every code, by name (stable, so equal names keep the store's order).
    const QList<Code> &codes() const { return m_codes; }
    QList<CodeTreeRow> treeRows() const;

    const std::optional<OllamaEnvironment> &aiEnvironment() const { return m_aiEnvironment; }
    bool canDiscoverThemes() const;
    QString discoverThemesHelp() const;
    // The model the theme discovery sheet is given.
    QString themeDiscoveryModel() const;

    const std::optional<AppAlertError> &alert() const { return m_alert; }
    // Set by the operation that failed last; it outlives the alert it titled.
    const QString &alertTitle() const { return m_alertTitle; }
    void dismissAlert();

    // Shown: codes read, and the local server probed, in the background.
    void appear();
    // Reads the codes on the job runner; they replace the list when they arrive, or raise the read alert.
    void loadCodes();
    // Call when the probe's answer arrives (appear() does this itself).
    void setAiEnvironment(const std::optional<OllamaEnvironment> &environment);

    // Sheets the screen presents.
    bool isPresentingNewCode() const { return m_isPresentingNewCode; }
    const std::optional<Code> &editingCode() const { return m_editingCode; }
    bool isShowingThemeDiscovery() const { return m_isShowingThemeDiscovery; }
    void presentNewCode();
    void presentEdit(const Code &code);
    void presentThemeDiscovery();
    // Any sheet closed, however.
    void dismissCodeForm();
    void dismissThemeDiscovery();

    // Delete, confirmed first. The confirmation is pending once the findings' evidence the delete would remove has
    // been counted on the job runner.
    const std::optional<Code> &pendingDelete() const { return m_pendingDelete; }
    void requestDelete(const Code &code);
    void dismissDelete();
    // Says what goes with the code: its place for its sub-codes, its coding, and the evidence citing that coding
    // (as counted for the pending delete).
    QString deleteMessage(const Code &code) const;
    // Deletes on the job runner, then reads the codes again; a failure raises the delete alert (the window's, when
    // the screen has gone meanwhile).
    void deleteCode(const Code &code);

    // Merge, confirmed first.
    const std::optional<MergePlan> &pendingMerge() const { return m_pendingMerge; }
    // The codes the source can be merged into, in name order: every other code, its parent, siblings and its own
    // sub-codes at every depth included. Empty when there is none.
    QList<Code> mergeTargets(const Code &source) const;
    void requestMerge(const Code &source, const Code &target);
    void dismissMerge();
    static QString mergeMessage(const MergePlan &plan);
    // Merges on the job runner, then reads the codes again; a failure raises the merge alert.
    void mergeCodes(const MergePlan &plan);
    // A delete or a merge is being written.
    bool isWriting() const { return !m_writes.isEmpty(); }

signals:
    void codesChanged();
    void aiEnvironmentChanged();
    void alertChanged();
    // A sheet or confirmation was opened or closed.
    void presentationChanged();

private:
    void reloadAfterAnnouncement(const ProjectChanges &changes);
    void raise(const QString &title, const QString &message);
    void write(const QString &failureTitle, std::function<void(const BrevaneDatabase &)> change);

    ProjectSession &m_session;
    QUrl m_localModelUrl;
    QPointer<Navigator> m_window;
    LatestRead m_codesRead;
    LatestRead m_deleteCountRead;
    QList<QPointer<Job>> m_writes;
    QList<Code> m_codes;
    std::optional<OllamaEnvironment> m_aiEnvironment;
    std::optional<AppAlertError> m_alert;
    QString m_alertTitle;
    bool m_isPresentingNewCode = false;
    std::optional<Code> m_editingCode;
    bool m_isShowingThemeDiscovery = false;
    std::optional<Code> m_pendingDelete;
    // None when it could not be counted.
    std::optional<CitedEvidenceCount> m_pendingDeleteEvidence;
    std::optional<MergePlan> m_pendingMerge;
};
