/*
 * Answers questions about the project window's destinations from one table, built on first use and
 * shared from then on. Lookups by kind, shortcuts and the numbered list all read that table, so a
 * changed row reaches each of them. Section titles and section order are written out separately.
 * The choice of screen does not use the table: it depends on the destination and on what the
 * window currently knows about its recordings.
 */
#include "DestinationTable.h"

#include "ProjectViewState.h"

#include <QCoreApplication>

namespace {

// Looks the text up in the "DestinationTable" context with the translators installed at the moment
// of the call.
QString translated(const char *text)
{
    return QCoreApplication::translate("DestinationTable", text);
}

QList<DestinationTable::Destination> makeTable()
{
    using Section = DestinationTable::Section;
    // Research Home and the eight analysis screens keep this order: it is the sidebar's and Ctrl+1 to Ctrl+9's.
    return {
        { ProjectSidebarItem::researchHome(), translated("Research Home"),
          QStringLiteral("rectangle.3.group.bubble.left"), Section::workspace, 1 },
        { ProjectSidebarItem::codebook(), translated("Codebook"), QStringLiteral("tag"), Section::analysis, 2 },
        { ProjectSidebarItem::browseByCode(), translated("Browse by Code"), QStringLiteral("text.magnifyingglass"),
          Section::analysis, 3 },
        { ProjectSidebarItem::semanticSearch(), translated("Semantic Search"),
          QStringLiteral("sparkle.magnifyingglass"), Section::analysis, 4 },
        { ProjectSidebarItem::researchMemos(), translated("Research Memos"), QStringLiteral("square.and.pencil"),
          Section::analysis, 5 },
        { ProjectSidebarItem::researchQuestions(), translated("Research Questions"),
          QStringLiteral("questionmark.circle"), Section::analysis, 6 },
        { ProjectSidebarItem::findings(), translated("Findings"), QStringLiteral("text.quote"), Section::analysis, 7 },
        { ProjectSidebarItem::caseComparison(), translated("Case Comparison"), QStringLiteral("square.grid.2x2"),
          Section::analysis, 8 },
        { ProjectSidebarItem::interviewProfiles(), translated("Interview Profiles"),
          QStringLiteral("person.text.rectangle"), Section::analysis, 9 },
        { ProjectSidebarItem::exports(), translated("Reports & Exports"),
          QStringLiteral("square.and.arrow.up.on.square"), Section::reportsAndPrivacy, std::nullopt },
        { ProjectSidebarItem::privacyDashboard(), translated("Privacy & Data"), QStringLiteral("lock.shield"),
          Section::reportsAndPrivacy, std::nullopt },
    };
}

} // namespace

const QList<DestinationTable::Destination> &DestinationTable::all()
{
    // Built once, at the first call, so the titles keep the language in force then; a translator
    // installed later does not change them. Callers can hold references to entries, since the list
    // lives until the program ends.
    static const QList<Destination> table = makeTable();
    return table;
}

const DestinationTable::Destination &DestinationTable::of(ProjectSidebarItem::Kind kind)
{
    // Stands in for any kind without a row. It is static because the function returns a reference,
    // and its null id names no particular recording.
    static const Destination recording { ProjectSidebarItem::recording(QUuid()), QString(), QString(),
                                         Section::recordings, std::nullopt };
    for (const Destination &destination : all()) {
        if (destination.item.kind() == kind)
            return destination;
    }
    return recording;
}

QString DestinationTable::sectionTitle(Section section)
{
    switch (section) {
    case Section::workspace:
        return translated("Workspace");
    case Section::recordings:
        return translated("Recordings");
    case Section::analysis:
        return translated("Analysis");
    case Section::reportsAndPrivacy:
        return translated("Reports & Privacy");
    }
    // Reached only by a value outside the enum.
    return {};
}

QList<DestinationTable::Section> DestinationTable::sections()
{
    return { Section::workspace, Section::recordings, Section::analysis, Section::reportsAndPrivacy };
}

QKeySequence DestinationTable::shortcut(ProjectSidebarItem::Kind kind)
{
    const std::optional<int> digit = of(kind).shortcutDigit;
    // Qt's digit keys have consecutive codes: Codebook's 2 gives Key_0 + 2, which is Key_2, hence
    // Ctrl+2. Recordings get the fallback entry, which has no digit, and so an empty sequence.
    return digit ? QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_0 + *digit)) : QKeySequence();
}

QList<DestinationTable::Destination> DestinationTable::numbered()
{
    QList<Destination> numbered;
    for (const Destination &destination : all()) {
        if (destination.shortcutDigit)
            numbered.append(destination);
    }
    // The loop kept only entries with a digit, so the comparison can dereference both without
    // checking.
    std::sort(numbered.begin(), numbered.end(),
              [](const Destination &a, const Destination &b) { return *a.shortcutDigit < *b.shortcutDigit; });
    return numbered;
}

DestinationTable::Screen DestinationTable::screenFor(const ProjectOverview &window,
                                                     const ProjectSidebarItem &destination)
{
    const bool needsRecordings
        = destination.kind() == ProjectSidebarItem::Kind::researchHome || destination.isRecording();
    // Must come before the list is used: an unread list would look like a project without
    // recordings, or like a missing recording. A read failure counts only while the recordings are
    // unknown; once they are known, it no longer decides the screen.
    if (needsRecordings && !window.recordingsKnown())
        return window.recordingsReadFailure() ? Screen::unreadable : Screen::waiting;
    if (destination.kind() == ProjectSidebarItem::Kind::researchHome)
        return window.recordings().isEmpty() ? Screen::guide : Screen::dashboard;
    if (!destination.isRecording())
        return Screen::destination;
    // The recordings are known by this point, so a failed lookup means the id is not among them,
    // not that it is still loading.
    const std::optional<Recording> recording = window.recording(destination.recordingId());
    if (!recording)
        return Screen::recordingNotFound;
    // Progress overrides the stored status: a transcribed recording with an active run shows
    // processing until its entry goes. One that is not transcribed shows processing even with no
    // run.
    const bool running = window.activeProgress().contains(recording->id);
    return recording->status == RecordingStatus::transcribed && !running ? Screen::transcriptEditor
                                                                         : Screen::processing;
}
