#pragma once

#include "design/PaperSurface.h"
#include "design/RecordingStatusOverride.h"

#include <BrevaneModel/Recording.h>

#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class BrevaneButton;
class BrevaneEmptyState;
class BrevaneScreenTitle;
class BrevaneSpinner;
class BrevaneText;
class Navigator;
class QProgressBar;
class QVBoxLayout;

// The detail pane of a recording that has no transcript to show yet, or whose run is under way: which state it
// is in, the live progress of a run with its five steps, and the one action that fits (start, retry or cancel).
// It follows the window's state: each report replaces the progress in place, so focus and the spinner survive it.
class RecordingProcessingDetailView : public PaperSurface<QWidget>
{
    Q_OBJECT

public:
    enum class PaneState { progress = 1, interrupted, notTranscribedYet, failed, cancelled };

    RecordingProcessingDetailView(Navigator &window, const QUuid &recordingId, QWidget *parent = nullptr);

    // The live run wins over the interrupted mark, which wins over the stored status.
    static PaneState stateFor(RecordingStatus status, const std::optional<RecordingStatusOverride> &override);
    // The message of the states without a live run.
    static QString notStartedMessage(const Recording &recording);
    static QString interruptedMessage(const Recording &recording);
    // f × 100 rounded half away from zero, then "%".
    static QString percentText(double fraction);

    PaneState paneState() const { return m_paneState; }
    // Present in the states without a live run.
    BrevaneEmptyState *emptyState() const { return m_emptyState; }
    // The recording's name at the top, where every screen names itself.
    BrevaneScreenTitle *title() const { return m_title; }
    // The live-progress state's parts.
    BrevaneButton *cancelButton() const { return m_cancelButton; }
    BrevaneText *phaseLabel() const { return m_phaseLabel; }
    BrevaneText *stepLabel() const { return m_stepLabel; }
    BrevaneText *detailLabel() const { return m_detailLabel; }
    BrevaneText *percentLabel() const { return m_percentLabel; }
    QProgressBar *progressBar() const { return m_progressBar; }
    BrevaneSpinner *spinner() const { return m_spinner; }
    QWidget *stepCard() const { return m_stepCard; }
    // The step card's rows as shown: (step name, "done", "current" or "upcoming").
    QList<std::pair<QString, QString>> stepRows() const;

private:
    void refresh();
    void showProgress(const Recording &recording, const RecordingStatusOverride &progress);
    void showEmptyState(const Recording &recording, PaneState state);
    void fillStepCard(const RecordingProgressChecklist &checklist);

    Navigator &m_window;
    QUuid m_recordingId;
    BrevaneScreenTitle *m_title;
    PaneState m_paneState = PaneState::notTranscribedYet;
    QString m_shownName;
    BrevaneEmptyState *m_emptyState = nullptr;
    QWidget *m_progressPanel;
    BrevaneSpinner *m_spinner;
    QProgressBar *m_progressBar;
    BrevaneText *m_percentLabel;
    BrevaneText *m_phaseLabel;
    BrevaneText *m_stepLabel;
    BrevaneText *m_detailLabel;
    QWidget *m_stepCard;
    QVBoxLayout *m_stepRowsLayout;
    BrevaneText *m_noteLabel;
    BrevaneText *m_nameLabel;
    BrevaneButton *m_cancelButton;
    std::optional<RecordingProgressChecklist> m_shownChecklist;
};
