#pragma once

#include "ScreenContext.h"

class QWidget;

// The screens of the project window, one builder per screen family. Each family defines its builders in its own
// folder (Quillet/<family>/), so a family's screens change without touching the router or another family.
// Every builder gets the context the router gives and returns a child of `parent`.

namespace ScreenFamilies {

// Research Home once the project has a recording (before that the window shows the first-run guide).
QWidget *researchHome(const ScreenContext &context, QWidget *parent);
// A transcribed recording with no run in flight; null when the recording has just left the project.
QWidget *transcriptEditor(const ScreenContext &context, QWidget *parent);
// A recording being imported, transcribed, failed or waiting.
QWidget *recordingProcessing(const ScreenContext &context, QWidget *parent);
QWidget *interviewProfiles(const ScreenContext &context, QWidget *parent);
QWidget *caseComparison(const ScreenContext &context, QWidget *parent);
QWidget *researchMemos(const ScreenContext &context, QWidget *parent);
QWidget *researchQuestions(const ScreenContext &context, QWidget *parent);
QWidget *codebook(const ScreenContext &context, QWidget *parent);
QWidget *browseByCode(const ScreenContext &context, QWidget *parent);
QWidget *findings(const ScreenContext &context, QWidget *parent);
QWidget *semanticSearch(const ScreenContext &context, QWidget *parent);
QWidget *exports(const ScreenContext &context, QWidget *parent);
QWidget *privacyDashboard(const ScreenContext &context, QWidget *parent);

} // namespace ScreenFamilies
