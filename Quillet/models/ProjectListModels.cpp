/*
 * Sets up one list model per kind of project data by giving the shared base a loader and a
 * function for the display text. The base constructor runs the loader at once, and each
 * constructor then subscribes to the session's changes, which lead back through refresh() to the
 * same loader and a row-by-row update.
 */
#include "ProjectListModels.h"

// As a non-template overload this is preferred to the generic rowKey(), so profiles are matched by
// recording when rows are compared.
QUuid rowKey(const InterviewProfile &profile)
{
    return profile.recordingId;
}

RecordingListModel::RecordingListModel(ProjectSession &session, QObject *parent)
    : SessionRowsModel(
        session, [](const ProjectSession &reader) { return reader.fetchAllRecordings(); },
        [](const Recording &recording) { return recording.displayName; }, parent)
{
    reloadOn(StoreTable::recording);
}

FindingListModel::FindingListModel(ProjectSession &session, QObject *parent)
    : SessionRowsModel(
        session, [](const ProjectSession &reader) { return reader.fetchAllFindings(); },
        [](const Finding &finding) { return finding.title; }, parent)
{
    reloadOn(StoreTable::finding);
}

MemoListModel::MemoListModel(ProjectSession &session, QObject *parent)
    : SessionRowsModel(
        session, [](const ProjectSession &reader) { return reader.fetchAllResearchMemos(); },
        [](const ResearchMemo &memo) { return memo.title; }, parent)
{
    reloadOn(StoreTable::researchMemo);
}

QuestionListModel::QuestionListModel(ProjectSession &session, QObject *parent)
    : SessionRowsModel(
        session, [](const ProjectSession &reader) { return reader.fetchAllResearchQuestions(); },
        [](const ResearchQuestion &question) { return question.question; }, parent)
{
    reloadOn(StoreTable::researchQuestion);
}

ProfileListModel::ProfileListModel(ProjectSession &session, QObject *parent)
    : SessionRowsModel(
        session, [](const ProjectSession &reader) { return reader.fetchAllInterviewProfiles(); },
        [](const InterviewProfile &profile) { return profile.caseLabel; }, parent)
{
    reloadOn(StoreTable::interviewProfile);
}

TranscriptLineModel::TranscriptLineModel(ProjectSession &session, const QUuid &recordingId, QObject *parent)
    : SessionRowsModel(
        session, [recordingId](const ProjectSession &reader) { return reader.fetchRecordingSegments(recordingId); },
        [](const Segment &segment) { return segment.text; }, parent)
    , m_recordingId(recordingId)
{
    // Connected directly because reloadOn() can filter by table only, not by recording. The
    // connection isn't stored in m_following, so stopFollowingSession() doesn't end it; it ends
    // when the model is destroyed.
    QObject::connect(&session, &ProjectSession::changed, this, [this](const ProjectChanges &changes) {
        if (changes.touches(StoreTable::segment) && changes.all().recordingIds().contains(m_recordingId))
            refresh();
    });
}
