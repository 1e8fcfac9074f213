#pragma once

#include "app/ProjectDashboardStats.h"

#include <BrevaneModel/Recording.h>
#include <BrevaneModel/StudyFrame.h>

#include <QList>
#include <QObject>

class Navigator;

// Research Home without its widgets: the one next analytic step, the four stages of the study and every text,
// count and enablement of its cards, all derived afresh from what the project window holds (title, study frame,
// recordings, statistics). It never reads the store; every action is a navigation of the window.
class ResearchHomeState : public QObject
{
    Q_OBJECT

public:
    // The seven ordered rules for what to do next; the first that holds wins.
    enum class NextStep {
        continueTranscription = 1,
        defineStudyFrame,
        buildCodebook,
        codeFirstExcerpt,
        writeFirstFinding,
        captureMemo,
        reviewFindings,
    };
    // The palette colours the cards choose between; the view maps them to the palette.
    enum class Tint { accent = 1, success, danger, inkSoft };
    // What the research pulse offers below its sentence.
    enum class PulseActions { none = 1, openOrCompare, writeFinding };

    struct StageCard
    {
        QString number;
        QString icon;
        QString title;
        QString value;
        bool isReady = false;

        friend bool operator==(const StageCard &, const StageCard &) = default;
    };

    // What the screen is drawn from.
    struct Inputs
    {
        QString title;
        StudyFrame studyFrame;
        QList<Recording> recordings;
        ProjectDashboardStats stats;
    };

    // Follows the project window: redraws as its title, frame, recordings or statistics change (statistics that
    // come back the same as those shown redraw nothing).
    explicit ResearchHomeState(Navigator &window, QObject *parent = nullptr);
    // A fixed reading of the given inputs, with no window to navigate (previews, rule checks).
    explicit ResearchHomeState(Inputs inputs, QObject *parent = nullptr);

    QString title() const;
    const StudyFrame &studyFrame() const;
    const QList<Recording> &recordings() const;
    const ProjectDashboardStats &stats() const;
    // False while the window's first statistics are still being computed: drawn before them, every count would
    // read zero and the next step would point the wrong way, to be drawn again a moment later.
    bool hasStats() const { return m_hasStats; }

    static NextStep nextStep(const QList<Recording> &recordings, const StudyFrame &frame,
                             const ProjectDashboardStats &stats);
    NextStep nextStep() const;
    static QString titleOf(NextStep step);
    static QString detailOf(NextStep step);
    static QString iconOf(NextStep step);
    QString nextStepTitle() const { return titleOf(nextStep()); }
    QString nextStepDetail() const { return detailOf(nextStep()); }
    QString nextStepIcon() const { return iconOf(nextStep()); }
    // The hero's button: performs the action of the current next step.
    void advanceResearch();

    int transcribedCount() const;
    int startedStageCount() const;
    QList<StageCard> stageCards() const;

    // Study-frame card.
    QString studyFrameTitle() const;
    bool offersDefineStudyFrame() const;
    // Inquiry-threads card.
    QString inquiryTitle() const;
    // Empty when every finding answers a question.
    QString crossCuttingText() const;
    static QString questionCountsLine(const ResearchQuestionPulse &pulse);
    // Research pulse.
    const FindingPulse *topPulse() const;
    QString pulseHeadline() const;
    QString pulseIcon() const;
    Tint pulseTint() const;
    QString pulseDetail() const;
    PulseActions pulseActions() const;
    bool comparisonEnabled() const;
    bool writeFindingEnabled() const;
    QString caseContextValue() const;
    QString caseContextDetail() const;
    bool offersReviewProfiles() const;
    QString memoDetail() const;
    // Evidence position and corpus cards.
    QString evidencePositionText() const;
    QString evidenceButtonTitle() const;
    QString corpusSentence() const;
    QString corpusCounts() const;
    bool exportsEnabled() const;
    // The five most recently changed recordings, latest first; equal times keep the window's order.
    QList<Recording> recentRecordings() const;
    // "unknown length", "1m", "59m", "1h 0m": a recording's length rounded to whole seconds.
    static QString shortDuration(double seconds);

    // Navigation through the window.
    void editStudyFrame();
    void openResearchQuestions();
    void openCodebook();
    void openFindings();
    void openFinding(const QUuid &findingId);
    void openProfiles();
    void openComparison();
    void openMemos();
    void openExports();
    void selectRecording(const QUuid &recordingId);

signals:
    // Something the screen shows may differ: redraw from the accessors.
    void changed();

private:
    void takeStats();

    Navigator *m_window = nullptr;
    Inputs m_inputs;
    bool m_hasStats = true;
    // The statistics last announced with changed().
    ProjectDashboardStats m_shownStats;
};
