#pragma once

#include "DestinationTable.h"

// The screens of the project window, one builder per screen family. Each family defines its builders in its own
// folder (Quillet/<family>/), so a family's screens change without touching the router or another family.
// Every builder gets the context the router gives and returns a child of `parent`.

class ProjectViewState;
class QUuid;

namespace ScreenFamilies {

// Stands in for a screen not yet built: it names the destination and nothing more.
QWidget *destinationPlaceholder(const ProjectSidebarItem &destination, QWidget *parent);
// Stands in for a recording's screen not yet built: its name and status pill, kept in step with the window.
QWidget *recordingPlaceholder(ProjectViewState &window, const QUuid &recordingId, const QString &screenName,
                              QWidget *parent);

// Research Home once the project has a recording (before that the window shows the first-run guide).
QWidget *researchHome(const ScreenContext &context, QWidget *parent);
// A transcribed recording with no run in flight.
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
