// The screen of every destination. Each screen family builds its own screen here from the context the router
// gives; nothing else in the window knows a screen's type.
#include "DestinationTable.h"

#include "ProjectSession.h"
#include "ProjectViewState.h"
#include "WelcomeGuideView.h"
#include "design/BrevaneColor.h"
#include "design/BrevaneEmptyState.h"
#include "design/BrevaneFont.h"
#include "design/BrevaneText.h"
#include "design/RecordingStatusPill.h"

#include <QCoreApplication>
#include <QPainter>
#include <QVBoxLayout>

namespace {

QString translated(const char *text)
{
    return QCoreApplication::translate("ScreenFactories", text);
}

QString notBuiltMessage()
{
    return translated("This screen is not part of this build of Quillet yet.");
}

// Stands in for a screen that a later part of Quillet provides: it names the destination and nothing more.
QWidget *destinationPlaceholder(const ProjectSidebarItem &destination, QWidget *parent)
{
    const DestinationTable::Destination &entry = DestinationTable::of(destination.kind());
    auto *state = new BrevaneEmptyState(entry.symbol, entry.title, notBuiltMessage(), std::nullopt, {}, parent);
    state->setObjectName(QStringLiteral("placeholder"));
    return state;
}

// A recording's screen until the transcript editor and the processing screen exist: its name and its status
// pill, both kept in step with the window (a rename, a run's progress).
class RecordingPlaceholder : public QWidget
{
public:
    RecordingPlaceholder(ProjectViewState &window, const QUuid &recordingId, const QString &screenName, QWidget *parent)
        : QWidget(parent)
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
        m_pill = new RecordingStatusPill(RecordingStatus::imported, std::nullopt, this);
        layout->addWidget(m_pill, 0, Qt::AlignHCenter);
        auto *note = new BrevaneText(screenName, BrevaneFont::system(13), BrevaneColor::inkSoft(), this);
        note->setObjectName(QStringLiteral("screenName"));
        layout->addWidget(note, 0, Qt::AlignHCenter);
        layout->addStretch(1);
        connect(&m_window, &ProjectViewState::recordingsChanged, this, &RecordingPlaceholder::refresh);
        connect(&m_window, &ProjectViewState::statusOverridesChanged, this, &RecordingPlaceholder::refresh);
        refresh();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), BrevaneColor::paper().current());
    }

private:
    void refresh()
    {
        const std::optional<Recording> recording = m_window.recording(m_recordingId);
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

QWidget *researchHome(const ScreenContext &context, QWidget *parent)
{
    ProjectViewState &window = context.window;
    if (DestinationTable::screenFor(window, context.destination) == DestinationTable::Screen::guide)
        return new WelcomeGuideView([&window] { window.requestImport(); }, [&window] { window.seedSampleProject(); },
                                    parent);
    // Until the dashboard exists its one editing action, the study frame, is reachable from here.
    const DestinationTable::Destination &entry = DestinationTable::of(ProjectSidebarItem::Kind::researchHome);
    auto *home = new BrevaneEmptyState(
        entry.symbol, entry.title, notBuiltMessage(), translated("Edit Study Frame\u2026"),
        [&window] { window.setEditingStudyFrame(true); }, parent);
    home->setObjectName(QStringLiteral("placeholder"));
    return home;
}

QWidget *recordingScreen(const ScreenContext &context, QWidget *parent)
{
    const QUuid recordingId = context.destination.recordingId();
    switch (DestinationTable::screenFor(context.window, context.destination)) {
    case DestinationTable::Screen::transcriptEditor:
        return new RecordingPlaceholder(context.window, recordingId, translated("Transcript editor"), parent);
    case DestinationTable::Screen::processing:
        return new RecordingPlaceholder(context.window, recordingId, translated("Recording processing"), parent);
    default:
        return new BrevaneEmptyState(QStringLiteral("questionmark.folder"), translated("Recording Not Found"),
                                     translated("This recording is no longer in the project."), std::nullopt, {},
                                     parent);
    }
}

} // namespace

QWidget *DestinationTable::buildScreen(const ScreenContext &context, QWidget *parent)
{
    using Kind = ProjectSidebarItem::Kind;
    switch (context.destination.kind()) {
    case Kind::researchHome:
        return researchHome(context, parent);
    case Kind::recording:
        return recordingScreen(context, parent);
    case Kind::interviewProfiles:
    case Kind::caseComparison:
    case Kind::researchMemos:
    case Kind::researchQuestions:
    case Kind::codebook:
    case Kind::findings:
    case Kind::browseByCode:
    case Kind::semanticSearch:
    case Kind::exports:
    case Kind::privacyDashboard:
        return destinationPlaceholder(context.destination, parent);
    }
    return destinationPlaceholder(context.destination, parent);
}
