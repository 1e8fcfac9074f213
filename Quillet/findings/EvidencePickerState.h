#pragma once

#include "EvidenceCaseLens.h"
#include "EvidenceOption.h"
#include "EvidenceSelectionContext.h"

#include <BrevaneModel/FindingEvidence.h>

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class Job;
class JobRunner;

// The evidence picker for one finding: the options in the order given, narrowed by the case lens and the typed
// search, one selected option, the role and a note. A selection the filter hides stays remembered but counts as no
// selection until the filter shows it again. Attaching hands the choice to the caller; storing it is the caller's.
// The options may follow the sheet (they are read while it opens): until then the list is empty but not "no
// matching material". The narrowed list is worked out once per change of the options, lens or search, as positions
// in the options: a study offers a hundred thousand of them, too many to copy on the window's thread. Given a job
// runner, a typed query over that many options is matched there too (tens of milliseconds a keystroke): the list
// shown stays the previous one until the new one lands, and a result the researcher has typed past is dropped.
class EvidencePickerState : public QObject
{
    Q_OBJECT

public:
    using AddFunction = std::function<void(const EvidenceOption &, FindingEvidence::Role, const QString &note)>;

    // The lens and role start where the context says (one-sided findings start on "Complicates", findings that
    // already reach some interviews on "New cases"). No options: they are still being read (see setOptions).
    EvidencePickerState(std::optional<QList<EvidenceOption>> options, EvidenceSelectionContext context,
                        AddFunction onAdd, QObject *parent = nullptr);

    // From this many options on, a query is matched on the job runner, when there is one.
    static constexpr int matchedOnJobsFrom = 2'000;

    // Where a long match runs from now on; none matches on the calling thread.
    void setJobRunner(JobRunner *jobs) { m_jobs = jobs; }
    // A match for the current lens and search is under way on the job runner: shownPositions() is still the one
    // before it.
    bool isFiltering() const { return !m_filterJob.isNull(); }

    const QList<EvidenceOption> &options() const { return m_options; }
    bool isWaitingForOptions() const { return m_isWaitingForOptions; }
    // The options once read: the snapshot the picker offers from then on (later calls change nothing).
    void setOptions(QList<EvidenceOption> options);
    const EvidenceSelectionContext &context() const { return m_context; }
    const std::optional<QUuid> &selectedID() const { return m_selectedID; }
    const QString &searchText() const { return m_searchText; }
    EvidenceCaseLens caseLens() const { return m_caseLens; }
    FindingEvidence::Role role() const { return m_role; }
    const QString &note() const { return m_note; }

    void setSelectedID(const std::optional<QUuid> &assignmentId);
    void setSearchText(const QString &text);
    void setCaseLens(EvidenceCaseLens lens);
    void setRole(FindingEvidence::Role role);
    void setNote(const QString &note);

    // The options the lens and search show, in order, as positions in options().
    const QList<int> &shownPositions() const { return m_shown; }
    int shownCount() const { return int(m_shown.size()); }
    const EvidenceOption &shownOption(int row) const { return m_options.at(m_shown.at(row)); }
    // The row showing the option of that assignment, or -1 when the lens or search hides it.
    int shownRow(const QUuid &assignmentId) const;
    // The row showing the selected option, or -1 when nothing is selected or the lens or search hides it.
    int selectedRow() const { return m_selectedID ? shownRow(*m_selectedID) : -1; }
    std::optional<EvidenceOption> selectedOption() const;
    bool canAttach() const { return selectedRow() >= 0; }
    // The empty list's description for the current lens, or for the one given.
    QString emptyDescription() const { return emptyDescription(m_caseLens); }
    static QString emptyDescription(EvidenceCaseLens lens);
    // Whether the brief offers the case lens: only while some interview is not represented.
    bool showsCaseLens() const { return m_context.unrepresentedCaseCount() >= 1; }

    // Hands the selected option, the role and the trimmed note to the caller once; false when nothing shown is
    // selected (then nothing is handed over).
    bool attach();
    // Drops the options once the picker has closed; nothing is shown or attached after that.
    void releaseOptions();

signals:
    void filterChanged();
    void selectionChanged();
    void roleChanged();

private:
    // Narrows the options for the current lens and search; true when shownPositions() is up to date on return,
    // false when the match runs on the job runner and lands later.
    bool refilter(bool mayMatchOnJobs);

    QList<EvidenceOption> m_options;
    QList<int> m_shown;
    bool m_isWaitingForOptions;
    EvidenceSelectionContext m_context;
    AddFunction m_onAdd;
    std::optional<QUuid> m_selectedID;
    QString m_searchText;
    EvidenceCaseLens m_caseLens;
    FindingEvidence::Role m_role;
    QString m_note;
    bool m_hasAttached = false;
    JobRunner *m_jobs = nullptr;
    QPointer<Job> m_filterJob;
    // Counts the refilters: a match that lands after a later one began is stale.
    quint64 m_filterGeneration = 0;
};
