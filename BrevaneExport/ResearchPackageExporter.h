#pragma once

#include "CodedQuoteRow.h"

#include <BrevaneModel/Code.h>
#include <BrevaneModel/CodeAssignment.h>
#include <BrevaneModel/Finding.h>
#include <BrevaneModel/FindingEvidence.h>
#include <BrevaneModel/Project.h>
#include <BrevaneModel/Recording.h>
#include <BrevaneModel/ResearchMemo.h>
#include <BrevaneModel/ResearchQuestion.h>
#include <BrevaneModel/Segment.h>
#include <BrevaneModel/Speaker.h>
#include <BrevaneModel/SynthesisCandidate.h>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// The whole project as one stored ZIP archive: a README manifest, the methodology report as PDF, the codebook,
// the matrices workbook, the quotation table, the audit-trail CSV files and one transcript document per
// recording. It covers everything it is given; the caller saves the bytes.
class ResearchPackageExporter
{
public:
    struct Contents
    {
        Project project;
        QString toolVersion; // the application's version, printed after "Quillet "
        QList<Code> codes;
        QList<CodeAssignment> assignments;
        QList<Segment> segments;
        QList<Recording> recordings;
        QList<Speaker> speakers;
        QList<CodedQuoteRow> codedQuoteRows; // written in the order given
        QList<ResearchQuestion> researchQuestions;
        QList<Finding> findings;
        QList<FindingEvidence> findingEvidence;
        QList<ResearchMemo> researchMemos;
        QList<SynthesisCandidate> synthesisCandidates;
    };

    // Between members the builder reports how far it is (0 to 1, and what it is writing) and asks whether to
    // stop; a stop throws ExportCancelled.
    struct Progress
    {
        std::function<void(double fraction, const QString &step)> report;
        std::function<bool()> isCancelled;
    };

    ResearchPackageExporter() = delete;

    // Throws the first ExportError a member's writer raises; nothing is returned then.
    static QByteArray packageZip(const Contents &contents, const Progress &progress = {});

    // A recording's name as one file name every common system can extract: characters Windows forbids in a
    // name (and control characters) become "-", trailing dots and spaces go, the name is cut on a character
    // boundary to at most 200 UTF-8 bytes, and an empty result reads "Recording".
    static QString safeFileName(const QString &displayName);

    // The transcript names of the package, in recording order: safe names made unique without regard to
    // letter case ("Interview", "Interview (2)", …), numbered names included.
    static QStringList transcriptFileNames(const QList<Recording> &recordings);
};
