// The screen of every destination: the router's dispatch to each screen family's builder.
#include "app/ScreenFamilies.h"

#include "DestinationTable.h"
#include "ProjectViewState.h"
#include "WelcomeGuideView.h"
#include "app/ProjectSession.h"
#include "design/BrevaneEmptyState.h"
#include "design/PaperSurface.h"

#include <QCoreApplication>

namespace {

// Free functions have no tr() of their own, so the texts here are looked up under this one fixed
// context; renaming it would detach them from existing translations.
QString translated(const char *text)
{
    return QCoreApplication::translate("ScreenFactories", text);
}

// A page of paper while the window reads what decides the screen: a few milliseconds, and nothing to misread.
QWidget *waitingPage(QWidget *parent)
{
    auto *page = new PaperSurface<QWidget>(parent);
    page->setObjectName(QStringLiteral("waitingForRecordings"));
    return page;
}

// The recordings could not be read as the window loaded: why, and the way to read them again.
QWidget *unreadablePage(ProjectViewState &window, QWidget *parent)
{
    // The retry callback holds the window state by reference, so that state must outlive the page.
    // The click only starts the load: the page goes when the router, told that the recordings
    // changed, finds that another kind of screen is due.
    auto *page = new BrevaneEmptyState(
        QStringLiteral("exclamationmark.triangle"), translated("Couldn't Read Project"),
        window.recordingsReadFailure().value_or(QString()), translated("Try Again"),
        [&window] { window.loadProject(); }, parent);
    page->setObjectName(QStringLiteral("recordingsUnreadable"));
    return page;
}

// Waiting and unreadable return their pages at once. The two real screens go through `screen`, so
// that a family builder returning null ends on the same "not found" page as a kind not listed
// here.
QWidget *recordingScreen(ProjectViewState &window, const ScreenContext &context, QWidget *parent)
{
    QWidget *screen = nullptr;
    switch (DestinationTable::screenFor(context.navigator, context.destination)) {
    case DestinationTable::Screen::waiting:
        return waitingPage(parent);
    case DestinationTable::Screen::unreadable:
        return unreadablePage(window, parent);
    case DestinationTable::Screen::transcriptEditor:
        screen = ScreenFamilies::transcriptEditor(context, parent);
        break;
    case DestinationTable::Screen::processing:
        screen = ScreenFamilies::recordingProcessing(context, parent);
        break;
    default:
        break;
    }
    if (screen)
        return screen;
    // There is nothing to retry for a recording that is gone, so this page gets no action title
    // and an empty callback.
    return new BrevaneEmptyState(QStringLiteral("questionmark.folder"), translated("Recording Not Found"),
                                 translated("This recording is no longer in the project."), std::nullopt, {}, parent);
}

// Shares the waiting and unreadable pages with recordings, but its default is the research home
// itself, so a screen kind added to the table shows that here until it gets a case.
QWidget *researchHomeOrGuide(ProjectViewState &window, const ScreenContext &context, QWidget *parent)
{
    switch (DestinationTable::screenFor(window, context.destination)) {
    case DestinationTable::Screen::waiting:
        return waitingPage(parent);
    case DestinationTable::Screen::unreadable:
        return unreadablePage(window, parent);
    case DestinationTable::Screen::guide:
        // Both callbacks refer to the window state rather than to the context, which is a
        // temporary in the router and is gone once the screen is built.
        return new WelcomeGuideView([&window] { window.requestImport(); }, [&window] { window.seedSampleProject(); },
                                    parent);
    default:
        return ScreenFamilies::researchHome(context, parent);
    }
}

} // namespace

// The router adds the result to its layout without a null check, so every path has to yield a
// widget. Only the research home and recordings ask which screen is due; the other destinations
// map straight to one builder.
QWidget *DestinationTable::buildScreen(ProjectViewState &window, const ScreenContext &context, QWidget *parent)
{
    using Kind = ProjectSidebarItem::Kind;
    switch (context.destination.kind()) {
    case Kind::researchHome:
        return researchHomeOrGuide(window, context, parent);
    case Kind::recording:
        return recordingScreen(window, context, parent);
    case Kind::interviewProfiles:
        return ScreenFamilies::interviewProfiles(context, parent);
    case Kind::caseComparison:
        return ScreenFamilies::caseComparison(context, parent);
    case Kind::researchMemos:
        return ScreenFamilies::researchMemos(context, parent);
    case Kind::researchQuestions:
        return ScreenFamilies::researchQuestions(context, parent);
    case Kind::codebook:
        return ScreenFamilies::codebook(context, parent);
    case Kind::findings:
        return ScreenFamilies::findings(context, parent);
    case Kind::browseByCode:
        return ScreenFamilies::browseByCode(context, parent);
    case Kind::semanticSearch:
        return ScreenFamilies::semanticSearch(context, parent);
    case Kind::exports:
        return ScreenFamilies::exports(context, parent);
    case Kind::privacyDashboard:
        return ScreenFamilies::privacyDashboard(context, parent);
    }
    // The switch has no default, which lets the compiler warn about a kind without a case. Getting
    // here is undefined behaviour, so a new destination needs its case above; the return only
    // satisfies the signature.
    Q_UNREACHABLE();
    return nullptr;
}
