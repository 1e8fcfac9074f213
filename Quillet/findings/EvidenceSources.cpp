/*
 * Joins separately loaded rows (coded excerpts, transcript lines, recordings, speakers, codes,
 * interview profiles) in memory and turns them into evidence ready to show. The setters come
 * first, each replacing what it set before; the lookups then read those tables without changing
 * them, so a table not yet filled reads as missing sources. resolve() describes existing links,
 * options() offers what a finding could still cite, and reviewItems() builds the review queue.
 */
#include "EvidenceSources.h"

#include <BrevaneModel/TextService.h>

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

template<typename Row> QHash<QUuid, Row> indexById(const QList<Row> &rows)
{
    QHash<QUuid, Row> index;
    index.reserve(rows.size());
    for (const Row &row : rows)
        index.insert(row.id, row);
    return index;
}

QString tr(const char *text)
{
    return QCoreApplication::translate("Findings", text);
}

// Ranks of the distinct names under `less`, names that neither precedes sharing one, so that thousands of rows
// sort on a number instead of comparing their texts under the locale's collation again and again.
template<typename Less> QHash<QString, int> nameRanks(const QSet<QString> &distinct, Less less)
{
    // The set's iteration order is arbitrary and std::sort is not stable, but neither shows in the
    // result, because tied names get the same rank. `less` must be a strict weak ordering.
    QList<QString> names(distinct.cbegin(), distinct.cend());
    std::sort(names.begin(), names.end(), less);
    QHash<QString, int> ranks;
    ranks.reserve(names.size());
    int rank = 0;
    for (qsizetype position = 0; position < names.size(); ++position) {
        // In sorted order a name either ties with its neighbour or follows it: anna, Anna, Bob
        // under a case-insensitive order get 0, 0, 1.
        if (position > 0 && less(names[position - 1], names[position]))
            ++rank;
        ranks.insert(names[position], rank);
    }
    return ranks;
}

// Sorts the rows stably by a key computed once per row.
template<typename Row, typename Key> void sortStablyBy(QList<Row> &rows, Key key)
{
    using KeyValue = std::invoke_result_t<Key, const Row &>;
    std::vector<std::pair<KeyValue, qsizetype>> keyed;
    keyed.reserve(size_t(rows.size()));
    for (qsizetype position = 0; position < rows.size(); ++position)
        keyed.emplace_back(key(rows[position]), position);
    // Only keys are compared, so rows with equal keys keep their original order; the rows
    // themselves are moved once, afterwards.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto &left, const auto &right) { return left.first < right.first; });
    QList<Row> sorted;
    sorted.reserve(rows.size());
    for (const auto &entry : keyed)
        sorted.append(std::move(rows[entry.second]));
    rows = std::move(sorted);
}

} // namespace

QString evidenceTimecode(double seconds)
{
    // NaN and infinity are ruled out before the cast, which would be undefined for them; they,
    // negatives and anything under one second become 0.
    const qint64 whole = std::isfinite(seconds) && seconds >= 1.0 ? qint64(std::floor(seconds)) : 0;
    // Minutes are not split into hours: 125.9 gives 2:05 and 3725 gives 62:05.
    return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

std::optional<QString> evidenceCaseLabel(const InterviewProfile *profile)
{
    if (!profile)
        return std::nullopt;
    // A blank label counts as none, the same as having no profile.
    const QString label = TextService::trimmed(profile->caseLabel);
    return label.isEmpty() ? std::nullopt : std::optional<QString>(label);
}

// Fills both the assignments and the lines, so it stands in for setAssignments() and setSegments()
// together. Several excerpts may share a line, which is then held once under its id.
void EvidenceSources::setExcerpts(const QList<Excerpt> &excerpts)
{
    QList<CodeAssignment> assignments;
    assignments.reserve(excerpts.size());
    m_segments.clear();
    m_segments.reserve(excerpts.size());
    for (const Excerpt &excerpt : excerpts) {
        assignments.append(excerpt.assignment);
        m_segments.insert(excerpt.line.id, excerpt.line);
    }
    setAssignments(std::move(assignments));
}

void EvidenceSources::setAssignments(QList<CodeAssignment> assignments)
{
    m_assignments = std::move(assignments);
    // The index holds positions in m_assignments, so the two must be replaced together; a stale
    // position would name the wrong row or run past the end.
    m_assignmentIndex.clear();
    for (int position = 0; position < m_assignments.size(); ++position)
        m_assignmentIndex.insert(m_assignments[position].id, position);
}

void EvidenceSources::setSegments(const QList<Segment> &segments)
{
    m_segments = indexById(segments);
}

void EvidenceSources::setRecordings(const QList<Recording> &recordings)
{
    m_recordings = indexById(recordings);
}

void EvidenceSources::setSpeakers(const QList<Speaker> &speakers)
{
    m_speakers = indexById(speakers);
}

void EvidenceSources::setCodes(const QList<Code> &codes)
{
    m_codes = indexById(codes);
}

void EvidenceSources::setProfiles(const QList<InterviewProfile> &profiles)
{
    // Keyed by recording, since that is what a segment leads to; a second profile for the same
    // recording replaces the first.
    m_profiles.clear();
    for (const InterviewProfile &profile : profiles)
        m_profiles.insert(profile.recordingId, profile);
}

std::optional<QString> EvidenceSources::speakerName(const Segment &segment) const
{
    if (!segment.speakerId)
        return std::nullopt;
    const auto speaker = m_speakers.constFind(*segment.speakerId);
    return speaker == m_speakers.cend() ? std::nullopt : std::optional<QString>(speaker->displayName);
}

// The pointer refers into m_profiles, so it must not be kept across a call to setProfiles().
const InterviewProfile *EvidenceSources::profile(const QUuid &recordingId) const
{
    const auto found = m_profiles.constFind(recordingId);
    return found == m_profiles.cend() ? nullptr : &*found;
}

// Gives one row per link, in the order of the links and whatever the assignment's status, so a
// link whose source is gone still shows as a placeholder.
QList<AttachedEvidence> EvidenceSources::resolve(const QList<FindingEvidence> &links) const
{
    QList<AttachedEvidence> resolved;
    resolved.reserve(links.size());
    for (const FindingEvidence &link : links) {
        AttachedEvidence item;
        item.link = link;
        const auto position = m_assignmentIndex.constFind(link.assignmentId);
        // The end iterator of m_segments stands for both gaps, a missing assignment and a missing
        // line. One test below covers them, and past it *position is known to be valid.
        const auto segment = position == m_assignmentIndex.cend()
            ? m_segments.cend()
            : m_segments.constFind(m_assignments[*position].segmentId);
        if (segment == m_segments.cend()) {
            item.text = tr("The underlying coded excerpt is no longer available.");
            item.codeName = tr("Missing source");
            resolved.append(item);
            continue;
        }
        const CodeAssignment &assignment = m_assignments[*position];
        const auto code = m_codes.constFind(assignment.codeId);
        const auto recording = m_recordings.constFind(segment->recordingId);
        const InterviewProfile *caseProfile = profile(segment->recordingId);
        item.text = assignment.quotedText(segment->text);
        item.codeName = code == m_codes.cend() ? tr("Unknown code") : code->name;
        item.recordingName = recording == m_recordings.cend() ? tr("Unknown recording") : recording->displayName;
        item.speakerName = speakerName(*segment);
        item.timecode = evidenceTimecode(segment->start);
        item.caseLabel = evidenceCaseLabel(caseProfile);
        item.caseAttributes = caseProfile ? caseProfile->attributes : QList<InterviewAttribute>();
        item.recordingId = segment->recordingId;
        item.segmentId = segment->id;
        resolved.append(item);
    }
    return resolved;
}

QList<EvidenceOption> EvidenceSources::options(const QList<FindingEvidence> &findingLinks) const
{
    QSet<QUuid> linked;
    for (const FindingEvidence &link : findingLinks)
        linked.insert(link.assignmentId);
    QList<EvidenceOption> options;
    for (const CodeAssignment &assignment : m_assignments) {
        if (assignment.status != CodeAssignmentStatus::accepted || linked.contains(assignment.id))
            continue;
        const auto segment = m_segments.constFind(assignment.segmentId);
        // Without its line there is no text to quote, so the option is dropped; a missing code or
        // recording merely gets a fallback name.
        if (segment == m_segments.cend())
            continue;
        const auto code = m_codes.constFind(assignment.codeId);
        const auto recording = m_recordings.constFind(segment->recordingId);
        EvidenceOption option;
        option.assignmentId = assignment.id;
        option.text = assignment.quotedText(segment->text);
        option.codeName = code == m_codes.cend() ? tr("Unknown code") : code->name;
        option.recordingName = recording == m_recordings.cend() ? tr("Unknown recording") : recording->displayName;
        option.speakerName = speakerName(*segment);
        option.timecode = evidenceTimecode(segment->start);
        option.recordingID = segment->recordingId;
        option.caseLabel = evidenceCaseLabel(profile(segment->recordingId));
        options.append(option);
    }
    QSet<QString> names;
    for (const EvidenceOption &option : std::as_const(options))
        names.insert(option.recordingName);
    const QHash<QString, int> ranks = nameRanks(names, [](const QString &left, const QString &right) {
        return TextService::localizedCaseInsensitiveCompare(left, right) < 0;
    });
    // The recording name is the whole key: under one name, or names differing only in case,
    // options keep the order of the assignments.
    sortStablyBy(options, [&](const EvidenceOption &option) { return ranks.value(option.recordingName); });
    return options;
}

int EvidenceSources::citedAcceptedCount(const QList<FindingEvidence> &links) const
{
    int count = 0;
    for (const FindingEvidence &link : links) {
        const auto position = m_assignmentIndex.constFind(link.assignmentId);
        if (position == m_assignmentIndex.cend())
            continue;
        const CodeAssignment &assignment = m_assignments[*position];
        // The bool adds 0 or 1. Links are counted, not distinct assignments, so two links to the
        // same accepted assignment add 2.
        count += assignment.status == CodeAssignmentStatus::accepted && m_segments.contains(assignment.segmentId);
    }
    return count;
}

// The line, recording and code are required, and lacking one gives nullopt; an unknown speaker
// merely leaves the speaker empty.
std::optional<EvidenceReviewItem> EvidenceSources::resolveItem(const CodeAssignment &assignment) const
{
    const auto segment = m_segments.constFind(assignment.segmentId);
    if (segment == m_segments.cend())
        return std::nullopt;
    const auto recording = m_recordings.constFind(segment->recordingId);
    const auto code = m_codes.constFind(assignment.codeId);
    if (recording == m_recordings.cend() || code == m_codes.cend())
        return std::nullopt;
    std::optional<Speaker> speaker;
    if (segment->speakerId) {
        const auto found = m_speakers.constFind(*segment->speakerId);
        if (found != m_speakers.cend())
            speaker = *found;
    }
    return EvidenceReviewItem { assignment, *segment, *recording,
                                speaker,    *code,    evidenceCaseLabel(profile(recording->id)) };
}

// The set names assignments to leave out; the review queue passes an empty one because it loads
// excerpts that are already unlinked. Accepted excerpts that cannot be resolved are skipped.
QList<EvidenceReviewItem> EvidenceSources::reviewItems(const QSet<QUuid> &linkedAssignmentIds) const
{
    QList<EvidenceReviewItem> items;
    for (const CodeAssignment &assignment : m_assignments) {
        if (assignment.status != CodeAssignmentStatus::accepted || linkedAssignmentIds.contains(assignment.id))
            continue;
        if (std::optional<EvidenceReviewItem> item = resolveItem(assignment))
            items.append(std::move(*item));
    }
    // Recordings by name; names that differ only in letter case still order consistently (by their exact,
    // canonically normalised text), so each recording forms one run; within a run, transcript time.
    QSet<QString> names;
    for (const EvidenceReviewItem &item : std::as_const(items))
        names.insert(item.recording.displayName);
    const QHash<QString, int> ranks = nameRanks(names, [](const QString &left, const QString &right) {
        if (const int byName = TextService::localizedCaseInsensitiveCompare(left, right); byName != 0)
            return byName < 0;
        // Reached when the names tie apart from case. Canonically equal spellings, such as a
        // composed and a decomposed é, must not precede each other, so they share a rank; others
        // are ordered by code point in form C.
        return !TextService::canonicallyEqual(left, right)
            && TextService::codePointCompare(left.normalized(QString::NormalizationForm_C),
                                             right.normalized(QString::NormalizationForm_C))
            < 0;
    });
    // Pairs compare by rank first, then by start: rank 0 at 40.0 comes before rank 1 at 3.5, and
    // equal pairs keep the order of the assignments.
    sortStablyBy(items, [&](const EvidenceReviewItem &item) {
        return std::pair(ranks.value(item.recording.displayName), item.segment.start);
    });
    return items;
}

// Tests neither status nor links, so it can also return an excerpt that reviewItems() would leave
// out.
std::optional<EvidenceReviewItem> EvidenceSources::reviewItem(const QUuid &assignmentId) const
{
    const auto position = m_assignmentIndex.constFind(assignmentId);
    if (position == m_assignmentIndex.cend())
        return std::nullopt;
    return resolveItem(m_assignments[*position]);
}
