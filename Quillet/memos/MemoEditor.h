/*
 * Declares the widget in which one memo is edited. It works on a MemoEditorState held by
 * reference, keeps raw pointers to the child widgets it shows, and hands those out through read
 * accessors. Its private methods split the refreshing between the memo's fields, the surrounding
 * context, the case chips and the derived lines. Whatever leads out of the editor goes through the
 * callbacks in Actions.
 */
#pragma once

#include <QWidget>

#include <functional>

class AutosaveStatusLabel;
class BrevaneButton;
class BrevaneText;
class MemoCaseChip;
struct MemoCase;
class MemoEditorState;
class MemoHeroCard;
class QComboBox;
class QGridLayout;
class MemoTitleField;
class QPlainTextEdit;
class StudyFrameContextCard;

// The memo editor: draws the editor state's fields and hands every edit back to it. The state decides what is
// saved and when.
class MemoEditor : public QWidget
{
    Q_OBJECT

public:
    // Callbacks supplied by whoever creates the editor. A std::function left unset is empty, and
    // calling an empty one throws std::bad_function_call, so set each one or test it before the
    // call.
    struct Actions
    {
        std::function<void()> onDelete;
        std::function<void(const QUuid &)> onOpenFinding;
        std::function<void(const QUuid &)> onOpenCase;
    };

    // The state is kept by reference, not owned, so it must outlive this widget.
    MemoEditor(MemoEditorState &state, Actions actions, QWidget *parent = nullptr);

    MemoTitleField *titleField() const { return m_title; }
    QComboBox *kindMenu() const { return m_kind; }
    QComboBox *questionMenu() const { return m_question; }
    QComboBox *findingMenu() const { return m_finding; }
    QPlainTextEdit *bodyEditor() const { return m_body; }
    BrevaneButton *openFindingButton() const { return m_openFinding; }
    BrevaneButton *deleteButton() const { return m_delete; }
    AutosaveStatusLabel *statusLabel() const { return m_status; }
    BrevaneText *guidanceText() const { return m_guidance; }
    BrevaneText *focusLine() const { return m_focusLine; }
    BrevaneText *metaLine() const { return m_meta; }
    BrevaneText *noCasesText() const { return m_noCases; }
    QList<MemoCaseChip *> caseChips() const { return m_chips; }

private:
    void showMemo();
    void rebuildContext();
    void rebuildCaseChips(const QList<MemoCase> &cases);
    void refreshDerived();

    MemoEditorState &m_state;
    Actions m_actions;
    // Set while the view writes the state's values into its widgets, so those writes are not edits.
    bool m_isFilling = false;
    MemoHeroCard *m_hero;
    AutosaveStatusLabel *m_status;
    MemoTitleField *m_title;
    QComboBox *m_kind;
    BrevaneText *m_guidance;
    StudyFrameContextCard *m_frameCard;
    QComboBox *m_question;
    BrevaneText *m_focusLine;
    QComboBox *m_finding;
    BrevaneButton *m_openFinding;
    BrevaneText *m_casesCaption;
    BrevaneText *m_noCases;
    QWidget *m_caseGrid;
    QGridLayout *m_caseLayout;
    QList<MemoCaseChip *> m_chips;
    QPlainTextEdit *m_body;
    BrevaneText *m_meta;
    BrevaneButton *m_delete;
};
