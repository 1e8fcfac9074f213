#pragma once

#include <QHash>
#include <QJsonObject>
#include <QStringList>

class BrevaneDatabase;

// What the benchmark expects each screen to show once its data is in, read from the package before the window
// opens (in the process that built it, so the reads cost the measured process nothing): the names the steps click
// and the counts the screens show.
struct StudyFacts
{
    QString title;
    int recordingCount = 0;
    int segmentCount = 0;
    int codeCount = 0;
    int acceptedExcerptCount = 0;
    // The first and last interview by name: a list of every interview shows both.
    QString firstRecordingName;
    QString lastRecordingName;
    // The interview opened in the transcript editor and its number of lines.
    QString transcriptName;
    int transcriptLineCount = 0;
    QStringList codeNames;
    // The top-level code with the most accepted excerpts under it (Browse by Code), and a code without children
    // (renamed in the codebook).
    QString browseCodeName;
    QString renameCodeName;
    QStringList findingTitles;
    // Links per finding title when the package was built; attaching adds to them as the benchmark runs.
    QHash<QString, int> evidenceCounts;
    QStringList questionTexts;
    QStringList memoTitles;
    QStringList caseLabels;

    static StudyFacts read(const BrevaneDatabase &store);
    QJsonObject toJson() const;
    static StudyFacts fromJson(const QJsonObject &json);
};
