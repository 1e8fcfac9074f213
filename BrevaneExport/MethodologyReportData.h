#pragma once

#include <BrevaneModel/Code.h>
#include <BrevaneModel/CodeAssignment.h>
#include <BrevaneModel/Finding.h>
#include <BrevaneModel/FindingEvidence.h>
#include <BrevaneModel/Project.h>
#include <BrevaneModel/Recording.h>
#include <BrevaneModel/ResearchMemo.h>
#include <BrevaneModel/ResearchQuestion.h>
#include <BrevaneModel/Segment.h>
#include <BrevaneModel/SynthesisCandidate.h>

#include <QList>
#include <QString>

// The one input of every form of the methodology report: every row of the project, unfiltered (all recordings
// whatever their status, every assignment whatever its source and status, every evidence link and candidate).
// The lists are used in the order given, which decides ties of the stable sorts and the first recording that
// names a model.
struct MethodologyReportData
{
    Project project;
    QList<Recording> recordings;
    QList<Code> codes;
    QList<Segment> segments;
    QList<CodeAssignment> assignments;
    QList<ResearchQuestion> researchQuestions;
    QList<Finding> findings;
    QList<FindingEvidence> findingEvidence;
    QList<ResearchMemo> researchMemos;
    QList<SynthesisCandidate> synthesisCandidates;
    // The producing tool's name and version ("Quillet 1.2"); printed by the styled forms only.
    QString toolVersion;
};
