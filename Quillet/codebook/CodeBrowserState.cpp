#include "CodeBrowserState.h"

#include "CodeHierarchy.h"
#include "SourceLine.h"

#include "app/JobRunner.h"
#include "app/ProjectSession.h"
#include "services/FileExport.h"

#include <BrevaneExport/CodedQuotesFormatter.h>
#include <BrevaneExport/Timecode.h>
#include <BrevaneModel/PassageGrouping.h>
#include <BrevaneModel/TextService.h>

#include <QCoreApplication>

#include <algorithm>
#include <limits>
#include <tuple>

namespace {

QHash<QUuid, qint64> lineNumbers(const QList<Segment> &segments)
{
    QList<const Segment *> ordered;
    ordered.reserve(segments.size());
    for (const Segment &segment : segments)
        ordered.append(&segment);
    std::sort(ordered.begin(), ordered.end(), [](const Segment *left, const Segment *right) {
        return std::tie(left->recordingId, left->orderIndex) < std::tie(right->recordingId, right->orderIndex);
    });
    QHash<QUuid, qint64> numbers;
    numbers.reserve(ordered.size());
    qint64 number = 0;
    for (qsizetype index = 0; index < ordered.size(); ++index) {
        number = index > 0 && ordered[index - 1]->recordingId == ordered[index]->recordingId ? number + 1 : 0;
        numbers.insert(ordered[index]->id, number);
    }
    return numbers;
}

constexpr StoreTables shownData
    = StoreTable::code | StoreTable::codeAssignment | StoreTable::segment | StoreTable::recording | StoreTable::speaker;

QString unknownRecording()
{
    return QCoreApplication::translate("CodeBrowserState", "Unknown Recording");
}

template<typename T> QHash<QUuid, const T *> byId(const QList<T> &rows)
{
    QHash<QUuid, const T *> table;
    table.reserve(rows.size());
    for (const T &row : rows) {
        if (!table.contains(row.id))
            table.insert(row.id, &row);
    }
    return table;
}

QString speakerNameOf(const Segment &segment, const QHash<QUuid, const Speaker *> &speakers)
{
    if (!segment.speakerId)
        return {};
    const Speaker *speaker = speakers.value(*segment.speakerId);
    return speaker ? speaker->displayName : QString();
}

// Localized and case-insensitive first; names that differ only in letter case are then told apart by their exact
// text, so the order stays consistent however the rows arrive.
int compareNames(const QString &left, const QString &right)
{
    if (const int order = TextService::localizedCaseInsensitiveCompare(left, right))
        return order;
    return TextService::codePointCompare(left, right);
}

void saveWithPanel(const QString &text, const QString &suggestedName,
                   const std::function<void(const QString &message)> &onError)
{
    FileExport::saveText(text, suggestedName, QStringLiteral("csv"),
                         [onError](const std::exception &error) { onError(QString::fromUtf8(error.what())); });
}

} // namespace

CodeBrowserState::CodeBrowserState(ProjectSession &session, OpenSegment onOpenSegment, QObject *parent)
    : QObject(parent)
    , m_session(session)
    , m_onOpenSegment(std::move(onOpenSegment))
    , m_saveText(saveWithPanel)
{
    connect(&m_session, &ProjectSession::changed, this, [this](const ProjectChanges &changes) {
        if (changes.touches(shownData))
            loadData();
    });
}

CodeBrowserState::~CodeBrowserState() = default;

void CodeBrowserState::loadData()
{
    try {
        m_codes = CodeHierarchy::sortedByName(m_session.fetchAllCodes());
        m_assignments = m_session.fetchAllCodeAssignments();
        m_segments = m_session.fetchAllSegments();
        m_recordings = m_session.fetchAllRecordings();
        m_speakers = m_session.fetchAllSpeakers();
    } catch (const std::exception &error) {
        m_loadError = AppAlertError::fromMessage(QString::fromUtf8(error.what()));
        emit loadErrorChanged();
    }
    m_lineNumbers = lineNumbers(m_segments);
    m_speakerNames.clear();
    m_previousLines.clear();
    m_nextLines.clear();
    for (const Speaker &speaker : std::as_const(m_speakers))
        m_speakerNames.insert(speaker.id, speaker.displayName);
    emit dataChanged();
    rebuildQuotes();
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
    emit dataChanged();
    rebuildQuotes();
}

void CodeBrowserState::setIncludeSubcodes(bool include)
{
    if (include == m_includeSubcodes)
        return;
    m_includeSubcodes = include;
    emit dataChanged();
    rebuildQuotes();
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
    ids.insert(codeId);
    return ids;
}

QList<CodeQuote> CodeBrowserState::quotes(const QSet<QUuid> &codeIds) const
{
    const QHash<QUuid, const Segment *> segments = byId(m_segments);
    const QHash<QUuid, const Recording *> recordings = byId(m_recordings);
    const QHash<QUuid, const Speaker *> speakers = byId(m_speakers);
    const QHash<QUuid, const Code *> codes = byId(m_codes);

    struct Pair
    {
        const CodeAssignment *assignment;
        const Segment *segment;
    };
    QList<Pair> pairs;
    for (const CodeAssignment &assignment : m_assignments) {
        if (assignment.status != CodeAssignmentStatus::accepted || !codeIds.contains(assignment.codeId))
            continue;
        if (const Segment *segment = segments.value(assignment.segmentId))
            pairs.append(Pair { &assignment, segment });
    }

    QList<const Recording *> byName;
    for (const Recording &recording : m_recordings)
        byName.append(&recording);
    std::stable_sort(byName.begin(), byName.end(), [](const Recording *left, const Recording *right) {
        return TextService::localizedCaseInsensitiveCompare(left->displayName, right->displayName) < 0;
    });
    QHash<QUuid, int> rank;
    for (int position = 0; position < byName.size(); ++position) {
        if (!rank.contains(byName[position]->id))
            rank.insert(byName[position]->id, position);
    }
    const auto rankOf
        = [&](const Segment *segment) { return rank.value(segment->recordingId, std::numeric_limits<int>::max()); };
    std::stable_sort(pairs.begin(), pairs.end(), [&](const Pair &left, const Pair &right) {
        const int leftRank = rankOf(left.segment);
        const int rightRank = rankOf(right.segment);
        if (leftRank != rightRank)
            return leftRank < rightRank;
        return left.segment->orderIndex < right.segment->orderIndex;
    });

    QList<PassageGrouping::Item> items;
    items.reserve(pairs.size());
    for (const Pair &pair : std::as_const(pairs)) {
        items.append(PassageGrouping::Item {
            pair.assignment->codeId, pair.segment->recordingId, m_lineNumbers.value(pair.segment->id),
            pair.assignment->isWholeSegment(TextService::characterCount(pair.segment->text)) });
    }

    QList<CodeQuote> result;
    for (const QList<qsizetype> &group : PassageGrouping::group(items)) {
        const Pair &first = pairs.at(group.first());
        const Pair &last = pairs.at(group.last());
        CodeQuote quote;
        quote.id = first.assignment->id;
        quote.segmentId = first.segment->id;
        quote.lastSegmentId = last.segment->id;
        quote.recordingId = first.segment->recordingId;
        if (const Code *code = codes.value(first.assignment->codeId))
            quote.codeName = code->name;
        const Recording *recording = recordings.value(first.segment->recordingId);
        quote.recordingName = recording ? recording->displayName : unknownRecording();

        QList<PassageGrouping::Part> parts;
        QSet<QString> speakerNames;
        for (const qsizetype position : group) {
            const Segment *segment = pairs.at(position).segment;
            const QString speaker = speakerNameOf(*segment, speakers);
            speakerNames.insert(speaker);
            parts.append(PassageGrouping::Part { speaker, segment->text });
        }
        quote.speakerName = speakerNames.size() == 1 ? *speakerNames.cbegin() : QString();
        if (group.size() == 1) {
            quote.text = first.assignment->quotedText(first.segment->text);
            quote.timecode = Timecode::shortTimecode(first.segment->start);
        } else {
            quote.text = PassageGrouping::joinedText(parts);
            quote.timecode = Timecode::shortTimecode(first.segment->start) + u'\u2013'
                + Timecode::shortTimecode(last.segment->end);
        }
        result.append(quote);
    }
    return result;
}

QString CodeBrowserState::sourceLine(const CodeQuote &quote) const
{
    const bool namesCode = m_includeSubcodes && selectedHasSubcodes();
    return SourceLine::joined(
        { quote.speakerName, namesCode ? quote.codeName : QString(), quote.recordingName, quote.timecode });
}

CodeBrowserState::Detail CodeBrowserState::detail() const
{
    if (m_codes.isEmpty())
        return Detail::noCodes;
    if (!m_selectedCodeId)
        return Detail::noSelection;
    return m_shownQuotes.isEmpty() ? Detail::noQuotes : Detail::quotes;
}

QString CodeBrowserState::noQuotesMessage() const
{
    if (m_includeSubcodes && selectedHasSubcodes())
        return tr("No transcript segments have been coded with this code or its sub-codes yet.");
    return tr("No transcript segments have been coded with this code yet.");
}

void CodeBrowserState::toggleExpanded(const QUuid &quoteId)
{
    if (!m_expandedQuoteIds.remove(quoteId))
        m_expandedQuoteIds.insert(quoteId);
    emit expansionChanged(quoteId);
}

std::optional<CodeQuote::Context> CodeBrowserState::previousContext(const CodeQuote &quote) const
{
    const auto cached = m_previousLines.constFind(quote.id);
    if (cached != m_previousLines.constEnd())
        return *cached;
    std::optional<CodeQuote::Context> line;
    try {
        line = contextLine(m_session.fetchContext(quote.segmentId).previous);
    } catch (const std::exception &) {
        // An unreadable neighbour is shown as none, and asked for again next time.
        return std::nullopt;
    }
    m_previousLines.insert(quote.id, line);
    return line;
}

std::optional<CodeQuote::Context> CodeBrowserState::nextContext(const CodeQuote &quote) const
{
    const auto cached = m_nextLines.constFind(quote.id);
    if (cached != m_nextLines.constEnd())
        return *cached;
    std::optional<CodeQuote::Context> line;
    try {
        line = contextLine(m_session.fetchContext(quote.lastSegmentId).next);
    } catch (const std::exception &) {
        return std::nullopt;
    }
    m_nextLines.insert(quote.id, line);
    return line;
}

std::optional<CodeQuote::Context> CodeBrowserState::contextLine(const std::optional<Segment> &line) const
{
    if (!line)
        return std::nullopt;
    return CodeQuote::Context { line->text, line->speakerId ? m_speakerNames.value(*line->speakerId) : QString() };
}

void CodeBrowserState::openInTranscript(const CodeQuote &quote) const
{
    if (m_onOpenSegment)
        m_onOpenSegment(quote.recordingId, quote.segmentId);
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
    return m_selectedCodeId && !m_shownQuotes.isEmpty();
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
    if (code == m_codes.cend())
        return {};
    return code->name + (m_includeSubcodes && selectedHasSubcodes() ? tr(" and Sub-codes Quotes") : tr(" Quotes"));
}

QList<CodedQuoteRow> CodeBrowserState::selectedQuoteRows() const
{
    QList<CodedQuoteRow> rows;
    for (const CodeQuote &quote : m_shownQuotes) {
        rows.append(CodedQuoteRow { quote.codeName, quote.text, quote.recordingName, quote.timecode, quote.speakerName,
                                    QStringLiteral("accepted"), QString(), std::nullopt });
    }
    return rows;
}

QList<CodedQuoteRow> CodeBrowserState::auditTrailRows(const QList<Code> &codes,
                                                      const QList<CodeAssignment> &assignments,
                                                      const QList<Segment> &segments,
                                                      const QList<Recording> &recordings,
                                                      const QList<Speaker> &speakers)
{
    const QHash<QUuid, const Code *> codeTable = byId(codes);
    const QHash<QUuid, const Segment *> segmentTable = byId(segments);
    const QHash<QUuid, const Recording *> recordingTable = byId(recordings);
    const QHash<QUuid, const Speaker *> speakerTable = byId(speakers);

    QList<CodedQuoteRow> rows;
    for (const CodeAssignment &assignment : assignments) {
        const Code *code = codeTable.value(assignment.codeId);
        const Segment *segment = segmentTable.value(assignment.segmentId);
        if (!code || !segment)
            continue;
        const Recording *recording = recordingTable.value(segment->recordingId);
        rows.append(CodedQuoteRow { code->name, assignment.quotedText(segment->text),
                                    recording ? recording->displayName : unknownRecording(),
                                    Timecode::shortTimecode(segment->start), speakerNameOf(*segment, speakerTable),
                                    rawValue(assignment.status), rawValue(assignment.source), assignment.aiRationale });
    }
    std::stable_sort(rows.begin(), rows.end(), [](const CodedQuoteRow &left, const CodedQuoteRow &right) {
        if (const int order = compareNames(left.codeName, right.codeName))
            return order < 0;
        return TextService::localizedCaseInsensitiveCompare(left.recordingName, right.recordingName) < 0;
    });
    return rows;
}

void CodeBrowserState::exportSelectedCodeQuotes()
{
    const QString name = selectedExportName();
    if (name.isEmpty() || isExporting())
        return;
    runExport([rows = selectedQuoteRows()] { return CodedQuotesFormatter::csv(rows); }, name);
}

void CodeBrowserState::exportAllCodedQuotes()
{
    if (isExporting())
        return;
    runExport(
        [codes = m_codes, assignments = m_assignments, segments = m_segments, recordings = m_recordings,
         speakers = m_speakers] {
            return CodedQuotesFormatter::csv(auditTrailRows(codes, assignments, segments, recordings, speakers));
        },
        tr("Quillet Coded Quotes"));
}

void CodeBrowserState::runExport(std::function<QString()> makeText, const QString &suggestedName)
{
    m_exportJob = m_session.jobs().start(
        this, [makeText = std::move(makeText)](const JobContext &) { return makeText(); },
        [this, suggestedName](const QString &text) {
            m_saveText(text, suggestedName, [this](const QString &message) { raiseExportError(message); });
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

void CodeBrowserState::raiseExportError(const QString &message)
{
    m_exportError = AppAlertError::fromMessage(message);
    emit exportErrorChanged();
}

void CodeBrowserState::rebuildQuotes()
{
    m_shownQuotes = m_selectedCodeId ? quotes(effectiveCodeIds(*m_selectedCodeId)) : QList<CodeQuote>();
    emit quotesChanged();
}
