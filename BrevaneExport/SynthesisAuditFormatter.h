#pragma once

#include <BrevaneModel/ResearchQuestion.h>
#include <BrevaneModel/SynthesisCandidate.h>

#include <QList>
#include <QString>

// The audit trail of drafted finding candidates, every status, in the given order: what each cited, which
// model drafted it and what the researcher decided when.
class SynthesisAuditFormatter
{
public:
    SynthesisAuditFormatter() = delete;

    static QString csv(const QList<SynthesisCandidate> &candidates, const QList<ResearchQuestion> &researchQuestions);
};
