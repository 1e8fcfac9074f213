#pragma once

#include "SessionRowsModel.h"

#include <BrevaneModel/Finding.h>
#include <BrevaneModel/InterviewProfile.h>
#include <BrevaneModel/Recording.h>
#include <BrevaneModel/ResearchMemo.h>
#include <BrevaneModel/ResearchQuestion.h>
#include <BrevaneModel/Segment.h>

// The project's recordings in the store's order, shown by display name.
class RecordingListModel : public SessionRowsModel<Recording>
{
public:
    explicit RecordingListModel(ProjectSession &session, QObject *parent = nullptr);
};

// Findings, most recently changed first, shown by title.
class FindingListModel : public SessionRowsModel<Finding>
{
public:
    explicit FindingListModel(ProjectSession &session, QObject *parent = nullptr);
};

// Memos, most recently changed first, shown by title.
class MemoListModel : public SessionRowsModel<ResearchMemo>
{
public:
    explicit MemoListModel(ProjectSession &session, QObject *parent = nullptr);
};

// Research questions, oldest first, shown by the question.
class QuestionListModel : public SessionRowsModel<ResearchQuestion>
{
public:
    explicit QuestionListModel(ProjectSession &session, QObject *parent = nullptr);
};

// A profile belongs to its recording and has no identifier of its own.
QUuid rowKey(const InterviewProfile &profile);

// Interview profiles, keyed by their recording, shown by case label.
class ProfileListModel : public SessionRowsModel<InterviewProfile>
{
public:
    explicit ProfileListModel(ProjectSession &session, QObject *parent = nullptr);
};

// One recording's transcript lines in reading order. Only changes to that recording (or to an unnamed one)
// read the lines again.
class TranscriptLineModel : public SessionRowsModel<Segment>
{
public:
    TranscriptLineModel(ProjectSession &session, const QUuid &recordingId, QObject *parent = nullptr);

    const QUuid &recordingId() const { return m_recordingId; }

private:
    QUuid m_recordingId;
};
