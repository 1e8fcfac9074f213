#pragma once

#include "ThreadEvidence.h"

#include <BrevaneModel/Finding.h>

#include <QList>

// What one research question's thread is made of, read at one moment: the findings that carry it, the evidence
// they hold with the excerpts it cites, and how many interviews (recordings) the study has.
struct QuestionThread
{
    // Most recently changed first.
    QList<Finding> findings;
    // By finding, in the order of `findings`, each finding's links oldest first.
    QList<ThreadEvidence> evidence;
    qint64 recordingCount = 0;

    bool operator==(const QuestionThread &other) const = default;
};
