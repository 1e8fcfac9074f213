#include "EvidenceSources.h"

#include <BrevaneModel/TextService.h>

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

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

} // namespace

QString evidenceTimecode(double seconds)
{
    const qint64 whole = std::isfinite(seconds) && seconds >= 1.0 ? qint64(std::floor(seconds)) : 0;
    return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

std::optional<QString> evidenceCaseLabel(const InterviewProfile *profile)
{
    if (!profile)
        return std::nullopt;
    const QString label = TextService::trimmed(profile->caseLabel);
    return label.isEmpty() ? std::nullopt : std::optional<QString>(label);
}

void EvidenceSources::setAssignments(QList<CodeAssignment> assignments)
{
    m_assignments = std::move(assignments);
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

const InterviewProfile *EvidenceSources::profile(const QUuid &recordingId) const
{
    const auto found = m_profiles.constFind(recordingId);
    return found == m_profiles.cend() ? nullptr : &*found;
}

QList<AttachedEvidence> EvidenceSources::resolve(const QList<FindingEvidence> &links) const
{
    QList<AttachedEvidence> resolved;
    resolved.reserve(links.size());
    for (const FindingEvidence &link : links) {
        AttachedEvidence item;
        item.link = link;
        const auto position = m_assignmentIndex.constFind(link.assignmentId);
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
    std::stable_sort(options.begin(), options.end(), [](const EvidenceOption &left, const EvidenceOption &right) {
        return TextService::localizedCaseInsensitiveCompare(left.recordingName, right.recordingName) < 0;
    });
    return options;
}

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
    std::stable_sort(items.begin(), items.end(), [](const EvidenceReviewItem &left, const EvidenceReviewItem &right) {
        const QString &leftName = left.recording.displayName;
        const QString &rightName = right.recording.displayName;
        if (const int byName = TextService::localizedCaseInsensitiveCompare(leftName, rightName); byName != 0)
            return byName < 0;
        if (!TextService::canonicallyEqual(leftName, rightName))
            return TextService::codePointCompare(leftName.normalized(QString::NormalizationForm_C),
                                                 rightName.normalized(QString::NormalizationForm_C))
                < 0;
        return left.segment.start < right.segment.start;
    });
    return items;
}

std::optional<EvidenceReviewItem> EvidenceSources::reviewItem(const QUuid &assignmentId) const
{
    const auto position = m_assignmentIndex.constFind(assignmentId);
    if (position == m_assignmentIndex.cend())
        return std::nullopt;
    return resolveItem(m_assignments[*position]);
}
