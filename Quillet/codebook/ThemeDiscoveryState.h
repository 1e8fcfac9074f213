#pragma once

#include "app/AppAlertError.h"
#include "app/LatestRead.h"

#include <BrevaneAI/ThemeCandidate.h>
#include <BrevaneModel/Code.h>

#include <QFuture>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QUrl>

#include <optional>

class Job;
class ProjectSession;

// Theme discovery without its widgets: one run asks the local model for recurring themes the codebook lacks, and
// the researcher adds the worthwhile ones as top-level codes, one by one. Reading the transcripts' texts (and the
// codes, when the codebook changes) runs on the job runner; the request itself is asynchronous. A run replaced by
// another, or still going when the sheet closes, is aborted and applies nothing.
class ThemeDiscoveryState : public QObject
{
    Q_OBJECT

public:
    enum class Phase { running = 1, reviewing, failed };

    static constexpr int maxThemes = 6;

    // `existingCodes` as the presenter holds them; the state keeps them current from the session's codebook
    // announcements (and counts its own codes at once), so a theme accepted here counts as existing for the next.
    ThemeDiscoveryState(ProjectSession &session, const QList<Code> &existingCodes, const QString &model,
                        const QUrl &localModelUrl, QObject *parent = nullptr);
    ~ThemeDiscoveryState() override;

    Phase phase() const { return m_phase; }
    // The text of the failed phase.
    const QString &failureMessage() const { return m_failureMessage; }
    const QList<ThemeCandidate> &candidates() const { return m_candidates; }
    const QSet<QUuid> &acceptedIds() const { return m_acceptedIds; }
    const QSet<QUuid> &discardedIds() const { return m_discardedIds; }
    const std::optional<AppAlertError> &saveError() const { return m_saveError; }
    void dismissSaveError();
    const QList<Code> &existingCodes() const { return m_existingCodes; }

    // "Close" until a theme was added, then "Done".
    QString closeTitle() const;
    QString acceptedCountText() const;
    // The colour the next accepted theme gets.
    QString nextThemeColor() const;
    static const QStringList &palette();

    void startRun();
    // Aborts a run under way; the sheet calls it when it closes.
    void cancelRun();
    void accept(const ThemeCandidate &candidate);
    void discard(const QUuid &candidateId);
    void restore(const QUuid &candidateId);

signals:
    void changed();
    void saveErrorChanged();
    // After every code this state inserted.
    void codebookChanged();

private:
    void askModel(const QStringList &texts, int run);
    void fail(const QString &message);
    void refreshExistingCodes();

    ProjectSession &m_session;
    QList<Code> m_existingCodes;
    QString m_model;
    QUrl m_localModelUrl;
    Phase m_phase = Phase::running;
    QString m_failureMessage;
    QList<ThemeCandidate> m_candidates;
    QSet<QUuid> m_acceptedIds;
    QSet<QUuid> m_discardedIds;
    std::optional<AppAlertError> m_saveError;
    // Each run has a number; an outcome of any run but the latest is dropped.
    int m_run = 0;
    QPointer<Job> m_readJob;
    LatestRead m_codesRead;
    QFuture<QList<ThemeCandidate>> m_request;
    // Cancelling a request walks on to the future of its continuation, which must therefore outlive the request.
    QFuture<void> m_requestFollowUp;
};
