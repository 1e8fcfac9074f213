// This family's screens as the router builds them.
#include "CaseComparisonState.h"
#include "CaseComparisonView.h"
#include "InterviewProfilesState.h"
#include "InterviewProfilesView.h"
#include "app/ScreenFamilies.h"

QWidget *ScreenFamilies::interviewProfiles(const ScreenContext &context, QWidget *parent)
{
    auto *state = new InterviewProfilesState(context.navigator);
    auto *view = new InterviewProfilesView(*state, parent);
    // The state lives exactly as long as its view.
    state->setParent(view);
    state->appear();
    return view;
}

QWidget *ScreenFamilies::caseComparison(const ScreenContext &context, QWidget *parent)
{
    auto *state = new CaseComparisonState(context.navigator);
    auto *view = new CaseComparisonView(*state, parent);
    state->setParent(view);
    state->load();
    return view;
}
