/*
 * Gathers from a project's database the names and counts that describe a study, and carries them
 * to JSON and back. `read` takes each kind of record in turn and also picks a few by rule: the
 * first and last recording by name, the top-level code with the most accepted excerpts, and the
 * last childless code by name. `toJson` and `fromJson` share their key strings, so a key changed
 * in one must change in the other.
 */
#include "StudyFacts.h"

#include <BrevaneData/BrevaneDatabase.h>

#include <QJsonArray>
#include <QSet>

#include <algorithm>

namespace {

QJsonArray toArray(const QStringList &texts)
{
    return QJsonArray::fromStringList(texts);
}

// An element that is not a string becomes an empty text and so keeps its place; a missing or
// non-array value gives an empty list.
QStringList fromArray(const QJsonValue &value)
{
    QStringList texts;
    for (const QJsonValue &text : value.toArray())
        texts.append(text.toString());
    return texts;
}

} // namespace

StudyFacts StudyFacts::read(const BrevaneDatabase &store)
{
    StudyFacts facts;
    facts.title = store.fetchProject().value_or(Project()).title;
    facts.segmentCount = int(store.countSegments());

    QList<Recording> recordings = store.fetchAllRecordings();
    facts.recordingCount = int(recordings.size());
    // Names compare character by character, ignoring case, not by number: of "Interview 1" to
    // "Interview 12", the first is "Interview 1" and the last "Interview 9".
    std::sort(recordings.begin(), recordings.end(), [](const Recording &left, const Recording &right) {
        return left.displayName.compare(right.displayName, Qt::CaseInsensitive) < 0;
    });
    if (!recordings.isEmpty()) {
        facts.firstRecordingName = recordings.first().displayName;
        facts.lastRecordingName = recordings.last().displayName;
        facts.transcriptName = recordings.first().displayName;
        facts.transcriptLineCount = int(store.fetchRecordingSegments(recordings.first().id).size());
    }

    const QList<Code> codes = store.fetchAllCodes();
    facts.codeCount = int(codes.size());
    // Both are filled from the whole list before they are used, because a code may come before its
    // parent or its children.
    QHash<QUuid, QUuid> parentOf;
    QSet<QUuid> parents;
    for (const Code &code : codes) {
        facts.codeNames.append(code.name);
        if (code.parentId) {
            parentOf.insert(code.id, *code.parentId);
            parents.insert(*code.parentId);
        }
    }
    // Climbs parent links to the top: with A under B under C, A gives C, and C gives itself. The
    // limit of 16 steps ends the climb even if the links form a loop.
    const auto topOf = [&](QUuid id) {
        for (int depth = 0; depth < 16 && parentOf.contains(id); ++depth)
            id = parentOf.value(id);
        return id;
    };
    QHash<QUuid, int> excerptsUnder;
    for (const CodeAssignment &assignment : store.fetchAllCodeAssignments()) {
        if (assignment.status == CodeAssignmentStatus::accepted) {
            ++facts.acceptedExcerptCount;
            ++excerptsUnder[topOf(assignment.codeId)];
        }
    }
    // Starts below zero so that a top-level code without excerpts can still be chosen. Only a
    // larger count replaces the choice, so with counts 0, 4, 4 the second code is kept.
    int mostExcerpts = -1;
    for (const Code &code : codes) {
        if (!code.parentId && excerptsUnder.value(code.id) > mostExcerpts) {
            mostExcerpts = excerptsUnder.value(code.id);
            facts.browseCodeName = code.name;
        }
        // Among codes that are no other code's parent, keeps the greatest name. The comparison is
        // case-sensitive, so "apple" beats "Zoo".
        if (!parents.contains(code.id) && code.name > facts.renameCodeName)
            facts.renameCodeName = code.name;
    }

    for (const Finding &finding : store.fetchAllFindings()) {
        facts.findingTitles.append(finding.title);
        facts.evidenceCounts.insert(finding.title, int(store.fetchEvidence(finding.id).size()));
    }
    for (const ResearchQuestion &question : store.fetchAllResearchQuestions())
        facts.questionTexts.append(question.question);
    for (const ResearchMemo &memo : store.fetchAllResearchMemos())
        facts.memoTitles.append(memo.title);
    for (const InterviewProfile &profile : store.fetchAllInterviewProfiles())
        facts.caseLabels.append(profile.caseLabel);
    return facts;
}

QJsonObject StudyFacts::toJson() const
{
    // Titles serve as keys here, and a JSON object holds one value per key.
    QJsonObject evidence;
    for (auto link = evidenceCounts.cbegin(); link != evidenceCounts.cend(); ++link)
        evidence.insert(link.key(), link.value());
    return {
        { "title", title },
        { "recordingCount", recordingCount },
        { "segmentCount", segmentCount },
        { "codeCount", codeCount },
        { "acceptedExcerptCount", acceptedExcerptCount },
        { "firstRecordingName", firstRecordingName },
        { "lastRecordingName", lastRecordingName },
        { "transcriptName", transcriptName },
        { "transcriptLineCount", transcriptLineCount },
        { "codeNames", toArray(codeNames) },
        { "browseCodeName", browseCodeName },
        { "renameCodeName", renameCodeName },
        { "findingTitles", toArray(findingTitles) },
        { "evidenceCounts", evidence },
        { "questionTexts", toArray(questionTexts) },
        { "memoTitles", toArray(memoTitles) },
        { "caseLabels", toArray(caseLabels) },
    };
}

// Nothing is reported as missing: an absent key or a value of the wrong type reads as an empty
// text, zero or an empty list.
StudyFacts StudyFacts::fromJson(const QJsonObject &json)
{
    StudyFacts facts;
    facts.title = json.value("title").toString();
    facts.recordingCount = json.value("recordingCount").toInt();
    facts.segmentCount = json.value("segmentCount").toInt();
    facts.codeCount = json.value("codeCount").toInt();
    facts.acceptedExcerptCount = json.value("acceptedExcerptCount").toInt();
    facts.firstRecordingName = json.value("firstRecordingName").toString();
    facts.lastRecordingName = json.value("lastRecordingName").toString();
    facts.transcriptName = json.value("transcriptName").toString();
    facts.transcriptLineCount = json.value("transcriptLineCount").toInt();
    facts.codeNames = fromArray(json.value("codeNames"));
    facts.browseCodeName = json.value("browseCodeName").toString();
    facts.renameCodeName = json.value("renameCodeName").toString();
    facts.findingTitles = fromArray(json.value("findingTitles"));
    const QJsonObject evidence = json.value("evidenceCounts").toObject();
    for (auto link = evidence.constBegin(); link != evidence.constEnd(); ++link)
        facts.evidenceCounts.insert(link.key(), link.value().toInt());
    facts.questionTexts = fromArray(json.value("questionTexts"));
    facts.memoTitles = fromArray(json.value("memoTitles"));
    facts.caseLabels = fromArray(json.value("caseLabels"));
    return facts;
}
