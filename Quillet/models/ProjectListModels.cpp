#include "ProjectListModels.h"

QUuid rowKey(const InterviewProfile &profile)
{
    return profile.recordingId;
}

RecordingListModel::RecordingListModel(ProjectSession &session, QObject *parent)
    : SessionRowsModel(
        session, [](const ProjectSession &reader) { return reader.fetchAllRecordings(); },
        [](const Recording &recording) { return recording.displayName; }, parent)
{
    reloadOn(&ProjectSession::recordingsChanged);
}

FindingListModel::FindingListModel(ProjectSession &session, QObject *parent)
    : SessionRowsModel(
        session, [](const ProjectSession &reader) { return reader.fetchAllFindings(); },
        [](const Finding &finding) { return finding.title; }, parent)
{
    reloadOn(&ProjectSession::findingsChanged);
}

MemoListModel::MemoListModel(ProjectSession &session, QObject *parent)
    : SessionRowsModel(
        session, [](const ProjectSession &reader) { return reader.fetchAllResearchMemos(); },
        [](const ResearchMemo &memo) { return memo.title; }, parent)
{
    reloadOn(&ProjectSession::memosChanged);
}

QuestionListModel::QuestionListModel(ProjectSession &session, QObject *parent)
    : SessionRowsModel(
        session, [](const ProjectSession &reader) { return reader.fetchAllResearchQuestions(); },
        [](const ResearchQuestion &question) { return question.question; }, parent)
{
    reloadOn(&ProjectSession::questionsChanged);
}

ProfileListModel::ProfileListModel(ProjectSession &session, QObject *parent)
    : SessionRowsModel(
        session, [](const ProjectSession &reader) { return reader.fetchAllInterviewProfiles(); },
        [](const InterviewProfile &profile) { return profile.caseLabel; }, parent)
{
    reloadOn(&ProjectSession::profilesChanged);
}

TranscriptLineModel::TranscriptLineModel(ProjectSession &session, const QUuid &recordingId, QObject *parent)
    : SessionRowsModel(
        session, [recordingId](const ProjectSession &reader) { return reader.fetchRecordingSegments(recordingId); },
        [](const Segment &segment) { return segment.text; }, parent)
    , m_recordingId(recordingId)
{
    QObject::connect(&session, &ProjectSession::segmentsChanged, this, [this](const QUuid &changed) {
        if (changed.isNull() || changed == m_recordingId)
            refresh();
    });
}
