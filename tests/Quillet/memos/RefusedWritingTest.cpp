// Writing the store refuses, on every screen that autosaves the researcher's writing: kept across visits, shown
// unsaved when its screen comes back, reported once for as long as it is refused the same way, and stored once the
// store takes it.
#include "InquiryFixture.h"

#include <cases/InterviewProfilesState.h>
#include <findings/FindingsWorkspaceState.h>
#include <memos/ResearchMemosState.h>
#include <questions/ResearchQuestionsState.h>
#include <shell/ProjectViewState.h>

#include <memory>

using namespace QuilletTest;

namespace {

class RefusedWritingTest : public testing::Test, public InquiryFixture
{
protected:
    // One visit to an autosaving screen: its state, and the countdown of its autosave.
    struct Visit
    {
        std::unique_ptr<QObject> screen;
        ManualTimer *timer = nullptr;
    };

    // A screen that autosaves the researcher's writing, and what it edits.
    struct Kind
    {
        const char *name;
        const char *table;
        QUuid item;
        // Opens a visit on the item, its first read in; every alert about refused writing counts in `alerts`.
        std::function<Visit(const QUuid &item)> open;
        std::function<void(QObject &screen, const QString &text)> type;
        std::function<QString(QObject &screen)> shown;
        std::function<AutosaveStatus(QObject &screen)> status;
        std::function<QString(const QUuid &item)> stored;
    };

    // Every later insert or update of `table` fails with `reason`, until allowed again.
    void refuse(const char *table, const char *reason)
    {
        allow();
        for (const char *operation : { "INSERT", "UPDATE" })
            execute(QByteArray("CREATE TRIGGER refuse_") + operation + " BEFORE " + operation + " ON " + table
                    + " BEGIN SELECT RAISE(ABORT, '" + reason + "'); END");
    }
    void allow() const
    {
        execute("DROP TRIGGER IF EXISTS refuse_INSERT");
        execute("DROP TRIGGER IF EXISTS refuse_UPDATE");
    }

    template<typename State> static State &as(QObject &screen) { return static_cast<State &>(screen); }

    template<typename State> Visit visit(std::unique_ptr<State> state, ManualTimer *timer)
    {
        settle(session());
        return { std::move(state), timer };
    }

    // Every screen that autosaves the researcher's writing, each with an item of its own to edit.
    std::vector<Kind> kinds()
    {
        return {
            {
                "memos",
                "research_memo",
                addMemo(QStringLiteral("Handovers"), 1, QStringLiteral("Stored")).id,
                [this](const QUuid &memo) {
                    auto timer = std::make_unique<ManualTimer>();
                    ManualTimer *countdown = timer.get();
                    auto memos = std::make_unique<ResearchMemosState>(session(), memo, std::move(timer));
                    QObject::connect(memos.get(), &ResearchMemosState::saveErrorChanged,
                                     [this, shown = memos.get()] { alerts += bool(shown->saveError()); });
                    memos->loadData();
                    return visit(std::move(memos), countdown);
                },
                [](QObject &screen, const QString &text) { as<ResearchMemosState>(screen).editor().setBodyText(text); },
                [](QObject &screen) { return as<ResearchMemosState>(screen).editor().bodyText(); },
                [](QObject &screen) { return as<ResearchMemosState>(screen).editor().status(); },
                [this](const QUuid &memo) { return store().fetchResearchMemo(memo)->body; },
            },
            {
                "questions",
                "research_question",
                addQuestion(QStringLiteral("Why are handovers late?"), QStringLiteral("Stored")).id,
                [this](const QUuid &question) {
                    auto timer = std::make_unique<ManualTimer>();
                    ManualTimer *countdown = timer.get();
                    auto questions = std::make_unique<ResearchQuestionsState>(
                        session(), QUrl(QStringLiteral("http://127.0.0.1:9/")), std::move(timer));
                    QObject::connect(questions.get(), &ResearchQuestionsState::saveErrorChanged,
                                     [this, shown = questions.get()] { alerts += bool(shown->saveError()); });
                    questions->loadData();
                    settle(session());
                    questions->select(question);
                    return visit(std::move(questions), countdown);
                },
                [](QObject &screen, const QString &text) {
                    as<ResearchQuestionsState>(screen).detail().setFocus(text);
                },
                [](QObject &screen) { return as<ResearchQuestionsState>(screen).detail().focus(); },
                [](QObject &screen) { return as<ResearchQuestionsState>(screen).detail().status(); },
                [this](const QUuid &question) { return store().fetchResearchQuestion(question)->focus; },
            },
            {
                "findings",
                "finding",
                addFinding(QStringLiteral("Handovers run late")).id,
                [this](const QUuid &finding) {
                    auto timer = std::make_unique<ManualTimer>();
                    ManualTimer *countdown = timer.get();
                    auto findings
                        = std::make_unique<FindingsWorkspaceState>(session(), finding, nullptr, std::move(timer));
                    QObject::connect(findings.get(), &FindingsWorkspaceState::saveErrorChanged,
                                     [this, shown = findings.get()] { alerts += bool(shown->saveError()); });
                    findings->loadData();
                    return visit(std::move(findings), countdown);
                },
                [](QObject &screen, const QString &text) {
                    as<FindingsWorkspaceState>(screen).editor().setClaim(text);
                },
                [](QObject &screen) { return as<FindingsWorkspaceState>(screen).editor().claim(); },
                [](QObject &screen) { return as<FindingsWorkspaceState>(screen).editor().saveStatus(); },
                [this](const QUuid &finding) { return store().fetchFinding(finding)->claim; },
            },
            {
                "interview profiles",
                "interview_profile",
                sampleRecording,
                [this](const QUuid &recording) {
                    auto timer = std::make_unique<ManualTimer>();
                    ManualTimer *countdown = timer.get();
                    auto profiles = std::make_unique<InterviewProfilesState>(window, std::move(timer));
                    profiles->load();
                    settle(session());
                    profiles->select(recording);
                    return visit(std::move(profiles), countdown);
                },
                [](QObject &screen, const QString &text) {
                    as<InterviewProfilesState>(screen).editor().setContext(text);
                },
                [](QObject &screen) { return as<InterviewProfilesState>(screen).editor().context(); },
                [](QObject &screen) { return as<InterviewProfilesState>(screen).editor().status(); },
                [this](const QUuid &recording) {
                    const std::optional<InterviewProfile> profile = store().fetchInterviewProfile(recording);
                    return profile ? profile->context : QString();
                },
            },
        };
    }

    // The project window, where the case file's alerts go.
    ProjectViewState window { *state, session() };
    // Alerts about refused writing, across every visit.
    int alerts = 0;
    const QMetaObject::Connection profileAlerts
        = QObject::connect(&window, &ProjectViewState::loadErrorChanged, [this] {
              alerts
                  += window.loadError() && window.loadErrorTitle() == QStringLiteral("Couldn't Save Interview Profile");
          });
};

TEST_F(RefusedWritingTest, ARefusedDraftComesBackUnsavedIsReportedOnceAcrossVisitsAndIsStoredOnceAccepted)
{

    for (const Kind &kind : kinds()) {
        SCOPED_TRACE(kind.name);
        alerts = 0;
        const QString stored = kind.stored(kind.item);
        // Left and come back to: shown unsaved, tried again a moment later without any typing, and not reported
        // again for as long as the same writing is refused the same way.
        const auto leaveAndComeBack = [&](Visit &visit, const QString &typed) {
            visit.screen.reset();
            visit = kind.open(kind.item);
            EXPECT_EQ(kind.shown(*visit.screen), typed);
            EXPECT_NE(kind.status(*visit.screen), AutosaveStatus::saved);
            visit.timer->fire();
            EXPECT_EQ(kind.status(*visit.screen), AutosaveStatus::failed);
        };

        Visit visit = kind.open(kind.item);
        refuse(kind.table, "the disk is full");
        kind.type(*visit.screen, QStringLiteral("Typed while the disk was full"));
        visit.timer->fire();
        EXPECT_EQ(alerts, 1);
        for (int comingBack = 0; comingBack < 2; ++comingBack) {
            leaveAndComeBack(visit, QStringLiteral("Typed while the disk was full"));
            EXPECT_EQ(alerts, 1) << "come back to " << comingBack + 1 << " times";
        }
        EXPECT_EQ(kind.stored(kind.item), stored);

        // Changed, and refused again: news. Its refusal then travels with it as before.
        kind.type(*visit.screen, QStringLiteral("Typed again"));
        visit.timer->fire();
        EXPECT_EQ(alerts, 2);
        leaveAndComeBack(visit, QStringLiteral("Typed again"));
        EXPECT_EQ(alerts, 2);

        // Refused for another reason: news, once.
        refuse(kind.table, "the project cannot be written");
        leaveAndComeBack(visit, QStringLiteral("Typed again"));
        EXPECT_EQ(alerts, 3);
        leaveAndComeBack(visit, QStringLiteral("Typed again"));
        EXPECT_EQ(alerts, 3);

        // Stored once the store takes it (tried again as the screen goes); nothing is kept after that.
        allow();
        visit.screen.reset();
        EXPECT_EQ(kind.stored(kind.item), QStringLiteral("Typed again"));
        visit = kind.open(kind.item);
        EXPECT_EQ(kind.shown(*visit.screen), QStringLiteral("Typed again"));
        EXPECT_EQ(kind.status(*visit.screen), AutosaveStatus::saved);
        EXPECT_EQ(alerts, 3);
    }
}

// Asked before the project closes while the store refuses, the researcher keeps the project and goes on writing.
// What is stored at the close is the newest writing, not the copy refused when the close was first asked.
TEST_F(RefusedWritingTest, WritingRefusedAsTheCloseWasAskedIsNotStoredOverWhatWasWrittenAfter)
{
    for (const Kind &kind : kinds()) {
        SCOPED_TRACE(kind.name);
        Visit visit = kind.open(kind.item);
        refuse(kind.table, "the disk is full");
        kind.type(*visit.screen, QStringLiteral("Written before the close was asked"));
        EXPECT_FALSE(session().storePendingWriting());

        allow();
        kind.type(*visit.screen, QStringLiteral("Written after"));
        visit.timer->fire();
        EXPECT_EQ(kind.stored(kind.item), QStringLiteral("Written after"));
        EXPECT_TRUE(session().storePendingWriting());
        EXPECT_EQ(kind.stored(kind.item), QStringLiteral("Written after"));
        EXPECT_EQ(kind.shown(*visit.screen), QStringLiteral("Written after"));
    }
}

} // namespace
