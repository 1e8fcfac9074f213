#pragma once

#include "AttachEvidenceState.h"
#include "design/PaperSurface.h"

#include <QDialog>

#include <functional>

class BrevaneButton;
class EvidenceDecisionPanel;
class ExcerptCard;

// Attaches one coded excerpt chosen on another screen to a finding, as the review queue does for its items:
//
//     auto *sheet = new AttachEvidenceSheet(session, assignmentId, window);
//     sheet->setAttribute(Qt::WA_DeleteOnClose);
//     sheet->open();
//
// The sheet reads the excerpt and the findings when it opens, stores the link through the session (whose
// evidenceChanged() tells the findings screens) and closes once it is stored. An assignment whose line, recording
// or code is gone shows as unavailable. `onRequestNewFinding`, when given, is offered while the project has no
// finding yet ("Write a Finding"); the sheet closes before calling it.
class AttachEvidenceSheet : public PaperSurface<QDialog>
{
    Q_OBJECT

public:
    AttachEvidenceSheet(ProjectSession &session, const QUuid &assignmentId, QWidget *parent = nullptr,
                        std::function<void()> onRequestNewFinding = {});

    AttachEvidenceState &state() const { return *m_state; }
    ExcerptCard *excerptCard() const { return m_excerpt; }
    EvidenceDecisionPanel *decisionPanel() const { return m_decision; }
    BrevaneButton *cancelButton() const { return m_cancel; }

private:
    void refreshItem();
    void fitHeight();

    AttachEvidenceState *m_state;
    std::function<void()> m_onRequestNewFinding;
    ExcerptCard *m_excerpt;
    EvidenceDecisionPanel *m_decision;
    BrevaneButton *m_cancel;
};
