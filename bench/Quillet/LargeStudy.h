#pragma once

#include <QString>

// The studies the large-study benchmark opens, written through the store with the calls the application makes
// (one transcription result per interview, coding in batches, findings, links, questions, memos, profiles).
// The content is seeded, so two builds of one shape hold the same texts and identifiers.
struct LargeStudyShape
{
    int recordingCount = 200;
    int linesPerRecording = 500;
    int acceptedExcerptCount = 20'000;
    int findingCount = 40;
    int evidenceLinkCount = 629;
    int memoCount = 30;
    int questionCount = 15;

    // The 200-interview study times `scale`: recordings and excerpts grow, the analysis on top stays.
    static LargeStudyShape scaled(int scale);
    // Names the shape and the builder's version, so a cache built by another shape or version is never reused.
    QString cacheKey() const;
};

namespace LargeStudy {

// Sixty codes in three levels, every interview transcribed with word timings and a profile, the accepted
// excerpts (a quarter of them a phrase inside a line, the rest whole lines, some in runs that read as one
// passage), and the findings, evidence links, questions and memos of the shape.
void build(const QString &packagePath, const LargeStudyShape &shape);

// Names the sample study and the builder's version, for its cache.
QString sampleCacheKey();

// The sample interview as the first-run guide seeds it, with a small analysis on top (two questions, three
// findings with a few links, two memos, the interview's profile) so that every step has something to act on.
void buildSample(const QString &packagePath);

// Copies a built study's package to `to`, each file synced to the disk: left in the page cache, a database of hundreds
// of megabytes would be written out by the first commit the window makes, whose sync waits for every dirty page of
// the file, and the step that made it would show the copy's cost, not the application's.
bool copyPackage(const QString &from, const QString &to);

} // namespace LargeStudy
