#pragma once

#include <BrevaneData/CaseEvidence.h>
#include <BrevaneModel/Finding.h>
#include <BrevaneModel/InterviewProfile.h>
#include <BrevaneModel/Recording.h>
#include <BrevaneModel/ResearchQuestion.h>

#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

class BrevaneDatabase;
class ChangeSet;

// What the case comparison reads, and nothing more: the findings, the research questions, every evidence link
// placed in its interview, the interviews and their profiles. Its size follows the evidence and the interviews,
// never the lines or excerpts of the study. It is read on the job runner, and after a change only the rows the
// change touched are read again and patched in.
class ComparisonSources
{
public:
    // Which rows of one kind to read: none, the ones named, or all.
    struct Subset
    {
        bool all = false;
        QSet<QUuid> ids;

        bool isEmpty() const { return !all && ids.isEmpty(); }
    };

    // What to read, in the order it is read.
    struct Request
    {
        bool findings = false;
        bool questions = false;
        Subset evidence;
        bool recordings = false;
        // By recording.
        Subset profiles;

        bool isEmpty() const;
        static Request everything();
    };

    // What one request read. The first read that throws ends it: the lists read before it are here, the others
    // are not, and `error` holds the failure's sentence.
    struct Delivery
    {
        Request request;
        std::optional<QList<Finding>> findings;
        std::optional<QList<ResearchQuestion>> questions;
        std::optional<QList<CaseEvidence>> evidence;
        std::optional<QList<Recording>> recordings;
        std::optional<QList<InterviewProfile>> profiles;
        QString error;
    };

    // Runs on the job runner: one store read per kind requested.
    static Delivery read(const BrevaneDatabase &store, const Request &request);
    // What has to be read again after `changes`, given what is held now; empty when nothing shown was touched.
    Request requestFor(const ChangeSet &changes) const;
    // Replaces what was read in full and patches in what was read by identifier (a named row that was not found
    // is gone).
    void apply(const Delivery &delivery);

    // In the store's order: findings most recently changed first, questions oldest first, recordings as stored.
    const QList<Finding> &findings() const { return m_findings; }
    const QList<ResearchQuestion> &researchQuestions() const { return m_questions; }
    // By finding, oldest first.
    const QList<CaseEvidence> &evidence() const { return m_evidence; }
    const QList<Recording> &recordings() const { return m_recordings; }
    const QList<InterviewProfile> &profiles() const { return m_profiles; }

private:
    void patchEvidence(const QSet<QUuid> &named, const QList<CaseEvidence> &read);
    void patchProfiles(const QSet<QUuid> &named, const QList<InterviewProfile> &read);

    QList<Finding> m_findings;
    QList<ResearchQuestion> m_questions;
    QList<CaseEvidence> m_evidence;
    QList<Recording> m_recordings;
    QList<InterviewProfile> m_profiles;
};
