#pragma once

#include <QScrollArea>

class AutosaveStatusLabel;
class BrevaneButton;
class BrevaneEmptyState;
class BrevaneText;
class EvidenceCardList;
class FindingEditorState;
class FindingEvidenceLens;
class FindingEvidenceMap;
class FindingsWorkspaceState;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class SegmentedControl;
class StudyFrameContextCard;

// The selected finding's pane: its fields (saved by the editor state a second after the last change), the study
// frame, the evidence lens and map, and the evidence cards with "Add Evidence". It draws the workspace and editor
// states and forwards every edit and click to them.
class FindingDetailView : public QScrollArea
{
    Q_OBJECT

public:
    FindingDetailView(FindingsWorkspaceState &workspace, QWidget *parent = nullptr);

    QLineEdit *titleField() const { return m_title; }
    QPlainTextEdit *claimEditor() const { return m_claim; }
    QComboBox *questionMenu() const { return m_questionMenu; }
    SegmentedControl *statusControl() const { return m_status; }
    AutosaveStatusLabel *saveStatusLabel() const { return m_saveStatus; }
    BrevaneButton *addEvidenceButton() const { return m_addEvidence; }
    BrevaneButton *showAllButton() const { return m_showAll; }
    BrevaneButton *deleteButton() const { return m_delete; }
    EvidenceCardList *cardList() const { return m_cards; }
    FindingEvidenceMap *evidenceMap() const { return m_map; }
    FindingEvidenceLens *lens() const { return m_lens; }
    BrevaneText *evidenceSubtitle() const { return m_subtitle; }
    StudyFrameContextCard *studyFrameCard() const { return m_frameCard; }

private:
    void loadFields();
    void rebuildQuestionMenu();
    void refreshQuestionNote();
    void refreshEvidence();
    void refreshFilter();

    FindingsWorkspaceState &m_workspace;
    FindingEditorState &m_editor;
    AutosaveStatusLabel *m_saveStatus;
    QLineEdit *m_title;
    BrevaneText *m_noQuestionsNote;
    QComboBox *m_questionMenu;
    BrevaneText *m_questionNote;
    SegmentedControl *m_status;
    QPlainTextEdit *m_claim;
    BrevaneButton *m_delete;
    StudyFrameContextCard *m_frameCard;
    FindingEvidenceLens *m_lens;
    FindingEvidenceMap *m_map;
    BrevaneText *m_subtitle;
    BrevaneButton *m_showAll;
    BrevaneButton *m_addEvidence;
    EvidenceCardList *m_cards;
    BrevaneEmptyState *m_noEvidence;
};
