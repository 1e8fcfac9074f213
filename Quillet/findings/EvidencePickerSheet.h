#pragma once

#include "EvidencePickerState.h"
#include "design/PaperSurface.h"

#include <QDialog>
#include <QHash>

class BrevaneButton;
class BrevaneEmptyState;
class BrevaneText;
class EvidenceOptionRows;
class ModelChangeWatch;
class QLineEdit;
class QListView;
class SegmentedControl;

// The "Deliberate Search" brief over the picker: one sentence that steers the researcher towards interviews the
// finding does not reach yet or towards material that could qualify a one-sided claim, and the case lens.
class EvidenceSelectionBrief : public QWidget
{
    Q_OBJECT

public:
    EvidenceSelectionBrief(EvidencePickerState &picker, QWidget *parent = nullptr);

    BrevaneText *headlineLabel() const { return m_headline; }
    SegmentedControl *lensControl() const { return m_lens; }
    BrevaneText *noteLabel() const { return m_note; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    EvidencePickerState &m_picker;
    BrevaneText *m_headline;
    SegmentedControl *m_lens;
    BrevaneText *m_note;
};

// "Attach Coded Evidence": picks one accepted coded excerpt for the selected finding, with its role and a note. The
// sheet stores nothing itself; "Attach Evidence" hands the choice to `onAdd` once and closes.
class EvidencePickerSheet : public PaperSurface<QDialog>
{
    Q_OBJECT

public:
    // No options: they are still being read and come by state().setOptions() once they are.
    // With `jobs`, a query over many options is matched off the window's thread.
    EvidencePickerSheet(std::optional<QList<EvidenceOption>> options, EvidenceSelectionContext context,
                        EvidencePickerState::AddFunction onAdd, JobRunner *jobs = nullptr, QWidget *parent = nullptr);

    EvidencePickerState &state() const { return *m_state; }
    EvidenceSelectionBrief *brief() const { return m_brief; }
    QLineEdit *searchField() const { return m_search; }
    QListView *optionList() const { return m_list; }
    // The empty state for the current lens; shown while nothing matches.
    BrevaneEmptyState *emptyState() const { return m_empties.value(int(m_state->caseLens())); }
    SegmentedControl *roleControl() const { return m_role; }
    QLineEdit *noteField() const { return m_note; }
    BrevaneButton *attachButton() const { return m_attach; }
    BrevaneButton *cancelButton() const { return m_cancel; }

    void attach();
    // Closing lets go of the sheet's share of the options before finished() is emitted: whoever read them (the
    // findings workspace) then holds the last share and frees them off the window's thread.
    void done(int result) override;

private:
    void refreshList();
    void refreshSelection();

    EvidencePickerState *m_state;
    EvidenceOptionRows *m_options;
    ModelChangeWatch *m_rowsChanging;
    EvidenceSelectionBrief *m_brief;
    QLineEdit *m_search;
    QListView *m_list;
    QHash<int, BrevaneEmptyState *> m_empties;
    SegmentedControl *m_role;
    BrevaneText *m_guidance;
    QLineEdit *m_note;
    BrevaneButton *m_attach;
    BrevaneButton *m_cancel;
};
