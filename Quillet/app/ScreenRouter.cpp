/*
 * Swaps the widget in the detail column by comparing string keys. Each relevant signal from the
 * project state leads to route(), which turns the selection into a key through keyFor() and stops
 * if the shown screen already has that key. Otherwise the old screen is dropped, the new key is
 * stored and build() makes the replacement. keyFor() and build() branch on the same state, so a
 * new kind of screen needs a matching case in both. The destinations are drawn by two placeholder
 * widgets, apart from the guide and the not-found page.
 */
#include "ScreenRouter.h"

#include "ProjectSidebarView.h"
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

// Stands in for a screen that a later part of Quillet provides: it names the destination and nothing more.
class DestinationPlaceholder : public QWidget
{
public:
    DestinationPlaceholder(const QString &symbol, const QString &title, const QString &message, QWidget *parent)
        : QWidget(parent)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *state = new BrevaneEmptyState(symbol, title, message, std::nullopt, {}, this);
        state->setObjectName(QStringLiteral("placeholder"));
        layout->addWidget(state);
    }
};

// A recording's screen until the transcript editor and the processing screen exist: its name and its
// status pill with the live override.
class RecordingPlaceholder : public QWidget
{
public:
    RecordingPlaceholder(const Recording &recording, const std::optional<RecordingStatusPill::Override> &override,
                         const QString &screenName, QWidget *parent)
        : QWidget(parent)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(32, 32, 32, 32);
        layout->setSpacing(12);
        // Equal stretches above and below keep the name, pill and note together in the vertical
        // middle.
        layout->addStretch(1);
        auto *name = new BrevaneText(recording.displayName, BrevaneFont::serif(22, QFont::DemiBold), BrevaneColor::ink(), this);
        name->setObjectName(QStringLiteral("recordingTitle"));
        layout->addWidget(name, 0, Qt::AlignHCenter);
        layout->addWidget(new RecordingStatusPill(recording.status, override, this), 0, Qt::AlignHCenter);
        auto *note = new BrevaneText(screenName, BrevaneFont::system(13), BrevaneColor::inkSoft(), this);
        note->setObjectName(QStringLiteral("screenName"));
        layout->addWidget(note, 0, Qt::AlignHCenter);
        layout->addStretch(1);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // A plain QWidget subclass paints no background of its own. The colour is resolved at each
        // paint, so a repaint after a palette switch picks up the new one.
        painter.fillRect(rect(), BrevaneColor::paper().current());
    }
};

QString notBuiltMessage()
{
    // A free function has no tr(), so the context is spelled out to match the class's own strings.
    return QCoreApplication::translate("ScreenRouter", "This screen is not part of this build of Quillet yet.");
}

} // namespace

// The state is held by reference and must outlive the router. The layout has to exist before the
// closing route() call, which leaves a screen in place from construction on.
ScreenRouter::ScreenRouter(ProjectViewState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    // All three signals can share one slot because route() returns early when the key is
    // unchanged.
    connect(&m_state, &ProjectViewState::selectionChanged, this, &ScreenRouter::route);
    connect(&m_state, &ProjectViewState::recordingsChanged, this, &ScreenRouter::route);
    connect(&m_state, &ProjectViewState::statusOverridesChanged, this, &ScreenRouter::route);
    route();
}

QString ScreenRouter::keyFor(const ProjectSidebarItem &destination) const
{
    // The key flips from "guide" to "dashboard" when the first recording arrives, which replaces
    // the screen although the selection stays the same.
    if (destination.kind() == ProjectSidebarItem::Kind::researchHome)
        return m_state.recordings().isEmpty() ? QStringLiteral("guide") : QStringLiteral("dashboard");
    if (destination.isRecording()) {
        const QString id = destination.recordingId().toString(QUuid::WithoutBraces);
        const std::optional<Recording> recording = m_state.recording(destination.recordingId());
        if (!recording)
            return QStringLiteral("notFound:") + id;
        // Both conditions matter: a transcribed recording with a run in progress gets a
        // "processing:" key and returns to "editor:" when the run ends.
        const bool editable = recording->status == RecordingStatus::transcribed
                              && !m_state.activeProgress().contains(recording->id);
        // The processing view is rebuilt when its pill's state changes; the editor keeps its own state.
        if (editable)
            return QStringLiteral("editor:") + id;
        const auto override = m_state.statusOverride(*recording);
        // The two-string arg() fills %1 and %2 in one pass, and the next call fills %3. Label and
        // status are both in the key, so a change in either one rebuilds the view.
        return QStringLiteral("processing:%1:%2:%3")
            .arg(id, RecordingStatusPill::labelFor(recording->status, override))
            .arg(int(recording->status));
    }
    return destination.screenTitle();
}

void ScreenRouter::route()
{
    const ProjectSidebarItem destination = m_state.selection().value_or(ProjectSidebarItem::researchHome());
    const QString key = keyFor(destination);
    // The null test lets the very first call through, when there is no screen to keep.
    if (m_screen && key == m_screenKey)
        return;
    if (m_screen) {
        m_layout->removeWidget(m_screen);
        // Deletion waits for the event loop because route() can run inside a click on the old
        // screen, for instance when a guide button's callback changes the recordings.
        m_screen->deleteLater();
    }
    // The key must be stored before build() runs, since build() reads its "editor:" prefix to
    // choose between the two recording screens.
    m_screenKey = key;
    m_screen = build(destination);
    m_layout->addWidget(m_screen);
    // A hand-off serves only the screen's first load; a later visit starts without a preselection.
    if (destination == ProjectSidebarItem::findings())
        m_state.consumeFindingHandOff();
    else if (destination == ProjectSidebarItem::researchMemos())
        m_state.consumeMemoHandOff();
}

// Returns a new child of the router for every destination, never null, so route() can add the
// result without a check.
QWidget *ScreenRouter::build(const ProjectSidebarItem &destination)
{
    using Kind = ProjectSidebarItem::Kind;
    if (destination.kind() == Kind::researchHome) {
        if (m_state.recordings().isEmpty())
            return new WelcomeGuideView([this] { m_state.requestImport(); }, [this] { m_state.seedSampleProject(); }, this);
        return new DestinationPlaceholder(ProjectSidebarView::symbolFor(Kind::researchHome), destination.screenTitle(),
                                          notBuiltMessage(), this);
    }
    if (destination.isRecording()) {
        const std::optional<Recording> recording = m_state.recording(destination.recordingId());
        // The recording can be gone while its destination is still selected. keyFor() gives that
        // case its own key, so this page replaces the recording's former screen.
        if (!recording)
            return new BrevaneEmptyState(QStringLiteral("questionmark.folder"), tr("Recording Not Found"),
                                         tr("This recording is no longer in the project."), std::nullopt, {}, this);
        const bool editable = m_screenKey.startsWith(QStringLiteral("editor:"));
        return new RecordingPlaceholder(*recording, m_state.statusOverride(*recording),
                                        editable ? tr("Transcript editor") : tr("Recording processing"), this);
    }
    return new DestinationPlaceholder(ProjectSidebarView::symbolFor(destination.kind()),
                                      ProjectSidebarView::rowTitle(destination.kind()), notBuiltMessage(), this);
}
