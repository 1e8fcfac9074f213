/*
 * Holds what the code browser shows: the tree of codes, the quotations of the selected one, and
 * the lines around them. Reads run in that order, since the tree decides which codes count as
 * sub-codes, and the context read needs the quotations. Results arrive in callbacks that swap
 * whole lists into the members and then emit a signal. Project changes are sorted in react, which
 * reads again only what they touch. Exports read the store afresh instead of reusing the shown
 * list.
 */
#include "CodeBrowserState.h"

#include "CodeHierarchy.h"
#include "CodeQuotes.h"
#include "SourceLine.h"

#include "app/FreeOnWorker.h"
#include "app/JobRunner.h"
#include "app/Navigator.h"
#include "app/ProjectSession.h"
#include "services/FileExport.h"

#include <BrevaneExport/CodedQuotesFormatter.h>

#include <algorithm>
#include <numeric>

namespace {

// The saver that m_saveText starts out with. Failures come back through onError, as text decoded
// from UTF-8.
void saveWithPanel(const QString &text, const QString &suggestedName,
                   const std::function<void(const QString &message)> &onError)
{
    FileExport::saveText(text, suggestedName, QStringLiteral("csv"),
                         [onError](const std::exception &error) { onError(QString::fromUtf8(error.what())); });
}

// Both values come from one job, so the tree and its total are replaced together.
struct CodesRead
{
    QList<Code> codes;
    qint64 assignmentCount = 0;
};

} // namespace

// What one read of quotations brought, and what it was read for.
struct CodeBrowserState::QuotesRead
{
    // The ids asked for, kept with the answer: showQuotes stores them as m_quotesCodeIds, which
    // showsCurrentChoice compares with the present selection.
    QSet<QUuid> codeIds;
    bool namesCodes = false;
    QList<CodeQuote> quotes;
    // The interviews quoted, gathered on the job runner with the quotations.
    QSet<QUuid> recordingIds;
};

CodeBrowserState::CodeBrowserState(ProjectSession &session, OpenSegment onOpenSegment, Navigator *window,
                                   QObject *parent)
    : QObject(parent)
    , m_session(session)
    , m_onOpenSegment(std::move(onOpenSegment))
    , m_window(window)
    , m_saveText(saveWithPanel)
{
    connect(&m_session, &ProjectSession::changed, this, &CodeBrowserState::react);
}

CodeBrowserState::~CodeBrowserState() = default;

void CodeBrowserState::loadData()
{
    // Makes readCodes read the quotations again too, even when the selection still matches what is
    // shown.
    m_quotesStale = true;
    readCodes();
}

void CodeBrowserState::readCodes()
{
    m_codesRead.start(
        m_session, this,
        [](const BrevaneDatabase &store) {
            const QHash<QUuid, qint64> counts = store.fetchCodeAssignmentCounts();
            // The qint64 start value sets the type of the sum; a plain 0 would narrow the running
            // total to int.
            return CodesRead { CodeHierarchy::sortedByName(store.fetchAllCodes()),
                               std::accumulate(counts.cbegin(), counts.cend(), qint64(0)) };
        },
        [this](const CodesRead &read) {
            // The new codes must be in place before showsCurrentChoice is asked, as it works out
            // the sub-codes from m_codes. A sub-code just added makes the sets differ and so
            // brings a new read, though no shown quotation was touched. An empty tree goes to
            // readQuotes to have the list cleared.
            m_codes = read.codes;
            m_assignmentCount = read.assignmentCount;
            emit dataChanged();
            if (m_quotesStale || !showsCurrentChoice() || m_codes.isEmpty())
                readQuotes();
            m_quotesStale = false;
        },
        [this](const QString &message) {
            m_quotesStale = false;
            raiseLoadError(message);
        });
}

void CodeBrowserState::readQuotes()
{
    // The cancel comes first, so that a read still under way does not refill the list just
    // emptied.
    if (!m_selectedCodeId || m_codes.isEmpty()) {
        m_quotesRead.cancel();
        showNoQuotes();
        return;
    }
    // Worked out here and captured by value, so the job has no need of m_codes or other members.
    const QSet<QUuid> codeIds = effectiveCodeIds(*m_selectedCodeId);
    const bool namesCodes = m_includeSubcodes && selectedHasSubcodes();
    // A context read carries a copy of the old list and puts it back whole when it ends, so it
    // must be stopped before new quotations are fetched.
    m_contextsRead.cancel();
    m_quotesRead.start(
        m_session, this,
        [codeIds, namesCodes](const BrevaneDatabase &store) {
            QuotesRead result { codeIds, namesCodes, CodeQuotes::read(store, codeIds), {} };
            for (const CodeQuote &quote : std::as_const(result.quotes))
                result.recordingIds.insert(quote.recordingId);
            return result;
        },
        // Taken whole: thousands of quotations are not copied on the window's thread.
        [this](QuotesRead result) { showQuotes(std::move(result)); },
        [this](const QString &message) { raiseLoadError(message); });
}

void CodeBrowserState::showQuotes(QuotesRead read)
{
    // A quotation read again with the same lines keeps the lines around it it had until they are read again, so
    // that an open one stays open meanwhile.
    QHash<QUuid, const CodeQuote *> before;
    // The hash points into m_shownQuotes, so it has to be used up before that list is swapped out
    // and handed to a worker further down.
    for (const CodeQuote &quote : std::as_const(m_shownQuotes)) {
        if (m_quoteIdsWithContext.contains(quote.id))
            before.insert(quote.id, &quote);
    }
    QSet<QUuid> withContext;
    if (!before.isEmpty()) {
        for (CodeQuote &quote : read.quotes) {
            const CodeQuote *old = before.value(quote.id);
            // The same id is not enough. A quotation that grew from segments 3 to 4 into 3 to 5
            // has other lines after it now, so it waits for the context read.
            if (old && old->segmentId == quote.segmentId && old->lastSegmentId == quote.lastSegmentId) {
                quote.previousContext = old->previousContext;
                quote.nextContext = old->nextContext;
                withContext.insert(quote.id);
            }
        }
    }
    QList<CodeQuote> replaced = std::exchange(m_shownQuotes, std::move(read.quotes));
    // Compared before m_quotesCodeIds is overwritten below. The flag is true for another set of
    // codes, and false when the same set was simply read again.
    m_quotesStartAnew = read.codeIds != m_quotesCodeIds;
    m_quoteIdsWithContext = std::move(withContext);
    m_quotesCodeIds = std::move(read.codeIds);
    m_quotesNameCodes = read.namesCodes;
    m_quotesRecordingIds = std::move(read.recordingIds);
    // Emitted once the members agree with one another, since listeners may read them straight
    // away.
    emit quotesChanged();
    // The list has taken the new quotations: the old ones go on a worker.
    freeOnWorker(m_session.jobs(), this, std::move(replaced));
    readContexts();
}

void CodeBrowserState::readContexts()
{
    // The quotations show first; the lines around them, read for every quotation in one go, follow a moment later,
    // so that opening one never reads and painting it has all it draws.
    if (m_shownQuotes.isEmpty())
        return;
    // Copying the list into the job is cheap, as QList shares its data until one side writes. The
    // result replaces the list as a whole, which is why readQuotes and showNoQuotes cancel this
    // read.
    m_contextsRead.start(
        m_session, this,
        [quotes = m_shownQuotes](const BrevaneDatabase &store) { return CodeQuotes::withContexts(store, quotes); },
        [this](QList<CodeQuote> quotes) {
            QList<CodeQuote> replaced = std::exchange(m_shownQuotes, std::move(quotes));
            m_quoteIdsWithContext.clear();
            for (const CodeQuote &quote : std::as_const(m_shownQuotes))
                m_quoteIdsWithContext.insert(quote.id);
            emit contextsChanged();
            freeOnWorker(m_session.jobs(), this, std::move(replaced));
        },
        [this](const QString &) {
            // Shown without the lines around them, rather than never opening.
            for (const CodeQuote &quote : std::as_const(m_shownQuotes))
                m_quoteIdsWithContext.insert(quote.id);
            emit contextsChanged();
        });
}

void CodeBrowserState::showNoQuotes()
{
    m_contextsRead.cancel();
    QList<CodeQuote> replaced = std::exchange(m_shownQuotes, {});
    m_quotesStartAnew = true;
    m_quoteIdsWithContext.clear();
    // With no ids left, showsCurrentChoice is false for whichever code is chosen next, because a
    // selection's set holds at least the code itself.
    m_quotesCodeIds.clear();
    m_quotesRecordingIds.clear();
    m_quotesNameCodes = false;
    emit quotesChanged();
    freeOnWorker(m_session.jobs(), this, std::move(replaced));
}

void CodeBrowserState::react(const ProjectChanges &changes)
{
    const ChangeSet others = changes.excluding(this);
    const bool quotesTouched = touchesShownQuotes(others);
    // Assignments of other codes count too, since they change the total beside the tree. The stale
    // flag is added to, not replaced, so that an earlier change still waiting for its read is not
    // forgotten.
    if (others.touches(StoreTable::code | StoreTable::codeAssignment)) {
        // The codes come first: the quotations to read depend on the tree.
        m_quotesStale = m_quotesStale || quotesTouched;
        readCodes();
    } else if (quotesTouched) {
        // The tree is unaffected here, for example when a speaker in a quoted interview was
        // renamed, so the quotations are read on their own.
        readQuotes();
    }
}

bool CodeBrowserState::touchesShownQuotes(const ChangeSet &changes) const
{
    if (!m_selectedCodeId)
        return false;
    const QSet<QUuid> &codeIds = changes.codeIds();
    // Checked against the codes the list was read for, not against the present tree. A sub-code
    // created since is not among them; readCodes notices it through showsCurrentChoice.
    if (std::any_of(codeIds.cbegin(), codeIds.cend(), [&](const QUuid &id) { return m_quotesCodeIds.contains(id); }))
        return true;
    // Lines, speakers and names of the interviews quoted; coding of other codes in them changes nothing here.
    if (!changes.touches(StoreTable::segment | StoreTable::speaker | StoreTable::recording))
        return false;
    // A line edited in an interview that is not quoted gives false, and saves a read.
    return m_quotesRecordingIds.intersects(changes.recordingIds());
}

QList<CodeTreeRow> CodeBrowserState::treeRows() const
{
    return CodeHierarchy::flattenedTree(m_codes);
}

void CodeBrowserState::setSelectedCodeId(const std::optional<QUuid> &codeId)
{
    if (codeId == m_selectedCodeId)
        return;
    m_selectedCodeId = codeId;
    // Announced before the quotations arrive. Until then the list still holds those of the
    // previous code, which detail and canExportSelected allow for.
    emit dataChanged();
    readQuotes();
}

void CodeBrowserState::setIncludeSubcodes(bool include)
{
    if (include == m_includeSubcodes)
        return;
    m_includeSubcodes = include;
    emit dataChanged();
    // For a code without sub-codes the set is the same either way, so switching costs no read.
    if (!showsCurrentChoice())
        readQuotes();
}

bool CodeBrowserState::showsCurrentChoice() const
{
    // False without a selection, and also while the quotations of a new choice are still being
    // read.
    return m_selectedCodeId && effectiveCodeIds(*m_selectedCodeId) == m_quotesCodeIds;
}

bool CodeBrowserState::selectedHasSubcodes() const
{
    return m_selectedCodeId && !CodeHierarchy::descendantIds(*m_selectedCodeId, m_codes).isEmpty();
}

QSet<QUuid> CodeBrowserState::effectiveCodeIds(const QUuid &codeId) const
{
    QSet<QUuid> ids;
    if (m_includeSubcodes)
        ids = CodeHierarchy::descendantIds(codeId, m_codes);
    // The code itself belongs in either way: with sub-codes B and C, code A gives A, B and C, or A
    // alone when they are left out.
    ids.insert(codeId);
    return ids;
}

QString CodeBrowserState::sourceLine(const CodeQuote &quote) const
{
    // Follows the flag stored with the shown quotations, not the present switch, so the lines do
    // not change while another read is under way.
    return SourceLine::joined(
        { quote.speakerName, m_quotesNameCodes ? quote.codeName : QString(), quote.recordingName, quote.timecode });
}

CodeBrowserState::Detail CodeBrowserState::detail() const
{
    // Comes before the selection test, because a selected id can remain after the last code is
    // gone.
    if (m_codes.isEmpty())
        return Detail::noCodes;
    if (!m_selectedCodeId)
        return Detail::noSelection;
    // While another choice's quotations are read, the list shows the last ones, or stays empty: "No Quotes Yet"
    // is said only of the choice it was read for.
    return m_shownQuotes.isEmpty() && showsCurrentChoice() ? Detail::noQuotes : Detail::quotes;
}

QString CodeBrowserState::noQuotesMessage() const
{
    if (m_includeSubcodes && selectedHasSubcodes())
        return tr("No transcript segments have been coded with this code or its sub-codes yet.");
    return tr("No transcript segments have been coded with this code yet.");
}

void CodeBrowserState::toggleExpanded(const QUuid &quoteId)
{
    // QSet::remove tells whether the id was there, so one call both tests and collapses. The set
    // is not cleared when the list changes, so a quotation that returns is still expanded.
    if (!m_expandedQuoteIds.remove(quoteId))
        m_expandedQuoteIds.insert(quoteId);
    emit expansionChanged(quoteId);
}

void CodeBrowserState::openInTranscript(const CodeQuote &quote) const
{
    if (m_onOpenSegment)
        m_onOpenSegment(quote.recordingId, quote.segmentId);
}

void CodeBrowserState::raiseLoadError(const QString &message)
{
    m_loadError = AppAlertError::fromMessage(message);
    emit loadErrorChanged();
}

void CodeBrowserState::dismissLoadError()
{
    if (!m_loadError)
        return;
    m_loadError.reset();
    emit loadErrorChanged();
}

bool CodeBrowserState::canExportSelected() const
{
    // A list left over from the previous code does not count, however full it is.
    return showsCurrentChoice() && !m_shownQuotes.isEmpty();
}

QString CodeBrowserState::selectedExportTitle() const
{
    if (m_includeSubcodes && selectedHasSubcodes())
        return tr("This Code & Sub-codes\u2019 Quotes (CSV)\u2026");
    return tr("This Code\u2019s Quotes (CSV)\u2026");
}

QString CodeBrowserState::selectedExportName() const
{
    if (!m_selectedCodeId)
        return {};
    const auto code = std::find_if(m_codes.cbegin(), m_codes.cend(),
                                   [&](const Code &candidate) { return candidate.id == *m_selectedCodeId; });
    // The selected code may have been deleted meanwhile. The empty name then tells
    // exportSelectedCodeQuotes to do nothing.
    if (code == m_codes.cend())
        return {};
    // A code called "Trust" gives "Trust Quotes", or "Trust and Sub-codes Quotes" when sub-codes
    // exist and are included.
    return code->name + (m_includeSubcodes && selectedHasSubcodes() ? tr(" and Sub-codes Quotes") : tr(" Quotes"));
}

void CodeBrowserState::exportSelectedCodeQuotes()
{
    const QString name = selectedExportName();
    // A name implies a selected code, which is what allows the dereference of m_selectedCodeId
    // below.
    if (name.isEmpty() || isExporting())
        return;
    runExport(
        [codeIds = effectiveCodeIds(*m_selectedCodeId)](const BrevaneDatabase &store) {
            return CodedQuotesFormatter::csv(CodeQuotes::exportRows(CodeQuotes::read(store, codeIds)));
        },
        name);
}

void CodeBrowserState::exportAllCodedQuotes()
{
    if (isExporting())
        return;
    runExport([](const BrevaneDatabase &store) { return CodedQuotesFormatter::csv(CodeQuotes::readAuditTrail(store)); },
              tr("Quillet Coded Quotes"));
}

// Makes the text in a job, then passes it to m_saveText. The makeText function runs inside that
// job, so it should work from the store and its own captures, not from this object's members.
// Callers test isExporting first, as there is one m_exportJob and one flag.
void CodeBrowserState::runExport(std::function<QString(const BrevaneDatabase &)> makeText, const QString &suggestedName)
{
    m_exportJob = m_session.start(
        this,
        [store = m_session.storeForJobs(), makeText = std::move(makeText)](const JobContext &) {
            return makeText(store);
        },
        [this, suggestedName](const QString &text) {
            // A save outlives the screen that started it: the researcher may leave while its panel is open.
            m_saveText(text, suggestedName, [self = QPointer(this), window = m_window](const QString &message) {
                if (self)
                    self->raiseExportError(message);
                else
                    Navigator::presentLateError(window, tr("Couldn't Export Quotes"), message);
            });
        });
    connect(m_exportJob, &Job::failed, this, &CodeBrowserState::raiseExportError);
    connect(m_exportJob, &Job::ended, this, [this] {
        m_isExporting = false;
        emit exportingChanged();
    });
    m_isExporting = true;
    emit exportingChanged();
}

void CodeBrowserState::dismissExportError()
{
    if (!m_exportError)
        return;
    m_exportError.reset();
    emit exportErrorChanged();
}

// Reached both when the job fails and when saving does, as long as this object still exists.
void CodeBrowserState::raiseExportError(const QString &message)
{
    m_exportError = AppAlertError::fromMessage(message);
    emit exportErrorChanged();
}
