#pragma once

#include <QScrollArea>

class BrevaneButton;
class ResearchHomeState;

// Research Home on screen: the hero with the next step, the study frame, the inquiry threads, the research pulse,
// the study flow, the evidence and corpus cards and the recent recordings. It draws the state and forwards every
// press to it; it is built once the statistics are in, and rebuilt from the state whenever the state says something
// changed.
class ProjectDashboardView : public QScrollArea
{
    Q_OBJECT

public:
    explicit ProjectDashboardView(ResearchHomeState &state, QWidget *parent = nullptr);

    ResearchHomeState &state() const { return m_state; }
    // A control of the page by its object name ("nextStepButton", "compareCasesButton", ...), for tests.
    BrevaneButton *button(const QString &objectName) const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void rebuild();
    QWidget *buildHero(QWidget *parent);
    QWidget *buildStudyFrameCard(QWidget *parent);
    QWidget *buildQuestionsCard(QWidget *parent);
    QWidget *buildPulseCard(QWidget *parent);
    QWidget *buildStudyFlow(QWidget *parent);
    QWidget *buildEvidenceCard(QWidget *parent);
    QWidget *buildCorpusCard(QWidget *parent);
    QWidget *buildRecentCard(QWidget *parent);

    ResearchHomeState &m_state;
};
