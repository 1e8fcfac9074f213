// The screen of every destination: the router's dispatch to each screen family's builder, and the stand-ins
// for screens not yet built.
#include "ScreenFamilies.h"

#include "ProjectSession.h"
#include "ProjectViewState.h"
#include "WelcomeGuideView.h"
#include "design/BrevaneColor.h"
#include "design/BrevaneEmptyState.h"
#include "design/BrevaneFont.h"
#include "design/BrevaneText.h"
#include "design/PaperSurface.h"
#include "design/RecordingStatusPill.h"

#include <QCoreApplication>
#include <QVBoxLayout>

namespace {

// Free functions have no tr(), so the context is named by hand; translations are found only under
// this same name.
QString translated(const char *text)
{
    return QCoreApplication::translate("ScreenFactories", text);
}

QString notBuiltMessage()
{
    return translated("This screen is not part of this build of Quillet yet.");
}

} // namespace

QWidget *ScreenFamilies::destinationPlaceholder(const ProjectSidebarItem &destination, QWidget *parent)
{
    // Symbol and title come from the table entry for the kind, so this function needs no case for
    // each destination.
    const DestinationTable::Destination &entry = DestinationTable::of(destination.kind());
    auto *state = new BrevaneEmptyState(entry.symbol, entry.title, notBuiltMessage(), std::nullopt, {}, parent);
    state->setObjectName(QStringLiteral("placeholder"));
    return state;
}

namespace {

// A recording's screen until the transcript editor and the processing screen exist: its name and its status
// pill, both kept in step with the window (a rename, a run's progress).
class RecordingPlaceholder : public PaperSurface<QWidget>
{
public:
    // Both labels have to exist before the first refresh, which writes to them. The window is held
    // by reference and must outlive this widget.
    RecordingPlaceholder(ProjectViewState &window, const QUuid &recordingId, const QString &screenName, QWidget *parent)
        : PaperSurface(parent)
        , m_window(window)
        , m_recordingId(recordingId)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(32, 32, 32, 32);
        layout->setSpacing(12);
        layout->addStretch(1);
        m_name = new BrevaneText(QString(), BrevaneFont::serif(22, QFont::DemiBold), BrevaneColor::ink(), this);
        m_name->setObjectName(QStringLiteral("recordingTitle"));
        layout->addWidget(m_name, 0, Qt::AlignHCenter);
        // The status is only a starting value; the refresh at the end of the constructor replaces
        // it when the recording is found.
        m_pill = new RecordingStatusPill(RecordingStatus::imported, std::nullopt, this);
        layout->addWidget(m_pill, 0, Qt::AlignHCenter);
        auto *note = new BrevaneText(screenName, BrevaneFont::system(13), BrevaneColor::inkSoft(), this);
        note->setObjectName(QStringLiteral("screenName"));
        layout->addWidget(note, 0, Qt::AlignHCenter);
        layout->addStretch(1);
        // With this widget as the receiver, the connection ends when it is destroyed, so a later
        // change in the window does not call into a deleted screen.
        connect(&m_window, &ProjectViewState::recordingsChanged, this, &RecordingPlaceholder::refresh);
        connect(&m_window, &ProjectViewState::statusOverridesChanged, this, &RecordingPlaceholder::refresh);
        refresh();
    }

private:
    void refresh()
    {
        // Looked up by id each time, because the window hands out copies and an earlier one would
        // still hold the old name and status.
        const std::optional<Recording> recording = m_window.recording(m_recordingId);
        // A recording that is gone leaves the last name and pill standing until the window shows
        // another screen.
        if (!recording)
            return;
        m_name->setText(recording->displayName);
        m_pill->setState(recording->status, m_window.statusOverride(*recording));
    }

    ProjectViewState &m_window;
    QUuid m_recordingId;
    BrevaneText *m_name;
    RecordingStatusPill *m_pill;
};

} // namespace

QWidget *ScreenFamilies::recordingPlaceholder(ProjectViewState &window, const QUuid &recordingId,
                                              const QString &screenName, QWidget *parent)
{
    return new RecordingPlaceholder(window, recordingId, screenName, parent);
}

namespace {

// One recording destination has several screens, so the table picks by the window's present state.
// The choice is made once, at building; a widget already made does not turn into the other screen.
QWidget *recordingScreen(const ScreenContext &context, QWidget *parent)
{
    switch (DestinationTable::screenFor(context.window, context.destination)) {
    case DestinationTable::Screen::transcriptEditor:
        return ScreenFamilies::transcriptEditor(context, parent);
    case DestinationTable::Screen::processing:
        return ScreenFamilies::recordingProcessing(context, parent);
    // Takes any answer but the two above, so an id that no longer leads to a recording gets a page
    // saying so instead of a null widget.
    default:
        return new BrevaneEmptyState(QStringLiteral("questionmark.folder"), translated("Recording Not Found"),
                                     translated("This recording is no longer in the project."), std::nullopt, {},
                                     parent);
    }
}

// Research Home has two faces, and the table decides between the guide and the real screen. The
// guide gets plain callbacks and no access to the window; they hold the window by reference, so it
// has to outlive the guide.
QWidget *researchHomeOrGuide(const ScreenContext &context, QWidget *parent)
{
    ProjectViewState &window = context.window;
    if (DestinationTable::screenFor(window, context.destination) == DestinationTable::Screen::guide)
        return new WelcomeGuideView([&window] { window.requestImport(); }, [&window] { window.seedSampleProject(); },
                                    parent);
    return ScreenFamilies::researchHome(context, parent);
}

} // namespace

// Most kinds lead straight to one builder. Research Home and recordings go through the helpers
// above, because there the kind alone does not settle which screen is due. The parent is handed on
// unchanged to whichever builder is called.
QWidget *DestinationTable::buildScreen(const ScreenContext &context, QWidget *parent)
{
    using Kind = ProjectSidebarItem::Kind;
    switch (context.destination.kind()) {
    case Kind::researchHome:
        return researchHomeOrGuide(context, parent);
    case Kind::recording:
        return recordingScreen(context, parent);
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
    // Reached only by a kind that none of the cases names, so the router still has a widget to
    // show.
    return ScreenFamilies::destinationPlaceholder(context.destination, parent);
}
