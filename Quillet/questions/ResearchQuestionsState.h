#pragma once

#include "InquiryRailModel.h"
#include "QuestionDetailState.h"
#include "QuestionDraft.h"
#include "QuestionReadingPulse.h"

#include "app/AppAlertError.h"
#include "app/JobRunner.h"
#include "app/LatestRead.h"

#include <BrevaneAI/OllamaEnvironment.h>
#include <BrevaneModel/Finding.h>
#include <BrevaneModel/ResearchMemo.h>

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class SynthesisCandidateReviewState;

// The Research Questions screen: every question in a rail with its finding and excerpt counts, the selected one
// in the autosaving detail with its thread reading, the writes (create, save, delete after confirmation), the
// probe of the local model server and the synthesis review of the selected question.
//
// Everything is read on the job runner and shown when it arrives; until then the screen shows what it had. The
// rail's counts are counted by the store; only the selected question's thread (its findings' evidence and the
// interviews it reaches) is read, when it is selected and when another screen changes what it is made of. The
// screen's own writes update what it shows at once.
class ResearchQuestionsState : public QObject
{
    Q_OBJECT

public:
    struct Navigation
    {
        std::function<void()> onOpenFindings;
        std::function<void(const QUuid &)> onOpenFinding;
        std::function<void(const QUuid &)> onOpenMemo;
        std::function<void(const QUuid &, const QUuid &)> onOpenSegment;
        std::function<void()> onQuestionsChanged;
    };

    // The local model server the researcher runs on this computer.
    static QUrl defaultServerUrl() { return QUrl(QStringLiteral("http://127.0.0.1:11434/")); }

    ResearchQuestionsState(ProjectSession &session, QUrl serverUrl = defaultServerUrl(),
                           std::unique_ptr<AutosaveTimer> timer = AutosaveTimer::createDefault(),
                           QObject *parent = nullptr);
    ~ResearchQuestionsState() override;

    void setNavigation(Navigation navigation) { m_navigation = std::move(navigation); }
    const Navigation &navigation() const { return m_navigation; }

    // Reads the questions, findings, memos and counts, and the selected question's thread along with them.
    void loadData();
    bool isLoading() const { return m_load.isRunning(); }
    // Asks the local server which models it has, on the job runner; a server that is not found is asked again the
    // next time the screen is built.
    void probeServer();
    void createQuestion(const QString &question, const QString &focus);
    bool saveQuestion(const QuestionDraft &draft);
    void select(const std::optional<QUuid> &questionID);
    void requestDeleteSelected();
    void confirmDelete();
    void cancelDelete();
    void deleteQuestion(const ResearchQuestion &question);
    void dismissLoadError();
    void dismissSaveError();
    // Stores the detail's pending edit and every edit kept from a refused save (the screen is going or the project
    // closing); true when nothing is left unsaved.
    bool flushEdits();

    InquiryRailModel &questionModel() { return m_questionModel; }
    const QList<ResearchQuestion> &questions() const { return m_questionModel.rows(); }
    const QList<Finding> &findings() const { return m_findings; }
    const QList<ResearchMemo> &memos() const { return m_memos; }
    const std::optional<QUuid> &selectedQuestionID() const { return m_selectedQuestionID; }
    std::optional<ResearchQuestion> selectedQuestion() const;
    QList<Finding> findings(const ResearchQuestion &question) const;
    QList<ResearchMemo> memos(const ResearchQuestion &question) const;
    // The thread reading of the selected question; none until its thread has been read, and none after its read
    // failed: never another question's.
    const std::optional<QuestionReadingPulse> &selectedReading() const { return m_reading; }
    // The selected question's thread is being read: its reading is still to come.
    bool isReadingThread() const { return m_threadRead.isRunning(); }
    // "1 finding · 3 excerpts".
    QString railCounts(const ResearchQuestion &question) const;
    const std::optional<ResearchQuestion> &pendingDeleteQuestion() const { return m_pendingDeleteQuestion; }
    const std::optional<AppAlertError> &loadError() const { return m_loadError; }
    const std::optional<AppAlertError> &saveError() const { return m_saveError; }
    const std::optional<OllamaEnvironment> &aiEnvironment() const { return m_aiEnvironment; }
    bool isProbing() const { return bool(m_probe); }
    // The model synthesis would use: the server's preferred one, none without a server or models.
    std::optional<QString> synthesisModel() const;
    // Enough linked evidence (three links of any role, as counted for the rail) for the selected question to offer
    // synthesis.
    bool canSynthesize() const;
    // Whether "Synthesize Findings" is enabled, with its hover help and the caption under it.
    struct SynthesisOffer
    {
        bool isEnabled = false;
        QString help;
        QString caption;
    };
    SynthesisOffer synthesisOffer() const;
    // The review of the selected question's drafts; none without a selected question or a model.
    std::unique_ptr<SynthesisCandidateReviewState> makeSynthesisReview();
    QuestionDetailState &detail() { return m_detail; }
    ProjectSession &session() const { return m_session; }

    static QString deleteConfirmationMessage(const ResearchQuestion &question);

signals:
    void dataChanged();
    void selectionChanged();
    // The selected question's reading arrived, changed, or its read ended without one.
    void readingChanged();
    void loadErrorChanged();
    void saveErrorChanged();
    void pendingDeleteChanged();
    void aiEnvironmentChanged();

private:
    struct Load;

    void apply(Load load);
    // A write of this screen happened while a read was under way: the read may have missed it.
    void restartLoadIfRunning();
    void changedElsewhere(const ProjectChanges &changes);
    void fixSelection();
    // The selected question's reading: at once for a thread without evidence, otherwise read on the job runner.
    void refreshReading();
    void syncDetail();
    void failRead(const QString &message);
    void failSave(const std::exception &error);
    // The detail's edit was refused: reported unless the same edit was refused for the same reason before, on this
    // visit or an earlier one.
    void failAutosave(const QuestionDraft &draft, const std::exception &error);
    // The store took the question's edit: a later refusal is news.
    void endRefusal(const QUuid &questionID);

    ProjectSession &m_session;
    QUrl m_serverUrl;
    Navigation m_navigation;
    InquiryRailModel m_questionModel;
    QuestionDetailState m_detail;
    QList<Finding> m_findings;
    QList<ResearchMemo> m_memos;
    std::optional<QuestionReadingPulse> m_reading;
    LatestRead m_load;
    LatestRead m_threadRead;
    std::optional<QUuid> m_selectedQuestionID;
    std::optional<ResearchQuestion> m_pendingDeleteQuestion;
    std::optional<AppAlertError> m_loadError;
    std::optional<AppAlertError> m_saveError;
    // The session's kept question edits, with what was told of their refusals; none once the session has closed.
    QuestionDetailState::Kept *m_kept = nullptr;
    std::optional<OllamaEnvironment> m_aiEnvironment;
    QPointer<Job> m_probe;
    bool m_sessionClosed = false;
};
