/*
 * Derives the rail's three texts from a recording and its optional profile.
 */
#include "InterviewCaseRow.h"

#include "CaseNaming.h"
#include "design/CountLabel.h"

#include <QCoreApplication>

QString InterviewCaseRow::title() const
{
    return CaseNaming::caseName(recording, profile);
}

QString InterviewCaseRow::subtitle() const
{
    return profile ? recording.displayName : QCoreApplication::translate("InterviewProfiles", "No profile yet");
}

// The delegate repeats this condition when it sizes a row, so both have to change together.
QString InterviewCaseRow::fieldCountLine() const
{
    if (!profile || profile->attributes.isEmpty())
        return {};
    return countLabel(int(profile->attributes.size()),
                      QCoreApplication::translate("InterviewProfiles", "analytical field"));
}
