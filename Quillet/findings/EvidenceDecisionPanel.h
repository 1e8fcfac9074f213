#pragma once

#include <QWidget>

class BrevaneButton;
class BrevaneText;
class EvidenceDecisionState;
class QComboBox;
class QPlainTextEdit;
class SegmentedControl;

// The "Researcher Decision" panel: which finding the excerpt bears on, its role with the role's guidance, an
// optional analytic note and "Attach Exact Evidence". Without any finding it offers "Write a Finding" instead.
class EvidenceDecisionPanel : public QWidget
{
    Q_OBJECT

public:
    EvidenceDecisionPanel(EvidenceDecisionState &decision, QWidget *parent = nullptr);

    QComboBox *findingMenu() const { return m_findingMenu; }
    SegmentedControl *roleControl() const { return m_role; }
    BrevaneText *guidanceLabel() const { return m_guidance; }
    QPlainTextEdit *noteEditor() const { return m_note; }
    BrevaneButton *attachButton() const { return m_attach; }
    BrevaneButton *writeFindingButton() const { return m_writeFinding; }
    QWidget *controls() const { return m_controls; }
    QWidget *noFindingBox() const { return m_noFinding; }

signals:
    void attachRequested();
    void writeFindingRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refreshFindings();
    void refreshDecision();

    EvidenceDecisionState &m_decision;
    QWidget *m_controls;
    QWidget *m_noFinding;
    QComboBox *m_findingMenu;
    SegmentedControl *m_role;
    BrevaneText *m_guidance;
    QPlainTextEdit *m_note;
    BrevaneButton *m_attach;
    BrevaneButton *m_writeFinding;
};

// The excerpt being decided on, read in full: the exact text in curly quotes and its one-line source.
class ExcerptCard : public QWidget
{
    Q_OBJECT

public:
    explicit ExcerptCard(QWidget *parent = nullptr);

    void setExcerpt(const QString &text, const QString &sourceLine);
    BrevaneText *textLabel() const { return m_text; }
    BrevaneText *sourceLabel() const { return m_source; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    BrevaneText *m_text;
    BrevaneText *m_source;
};
