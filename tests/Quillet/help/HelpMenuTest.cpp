/*
 * Checks the Help menu's contents and the addresses behind its items, without opening any of them.
 * The first test builds BetaCommands on a bare menu bar, reads the menu back as a list of titles
 * and triggers its last item. The second takes the feedback mail address apart, first in encoded
 * form and then as decoded query items.
 */
#include <help/BetaCommands.h>
#include <help/CheckForUpdatesMenuItem.h>

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QSysInfo>
#include <QUrlQuery>

#include <gmock/gmock.h>

namespace {

TEST(HelpMenuTest, HoldsTheGuideFeedbackUpdateCheckAndAboutWithoutShortcuts)
{
    QMenuBar bar;
    BetaCommands commands(&bar);
    QStringList titles;
    for (QAction *action : commands.menu()->actions()) {
        // A separator is written as a dash, so one list comparison covers titles, grouping and
        // order.
        titles.append(action->isSeparator() ? QStringLiteral("-") : action->text());
        EXPECT_TRUE(action->shortcut().isEmpty()) << action->text().toStdString();
    }
    EXPECT_THAT(titles,
                ::testing::ElementsAre(QStringLiteral("Quillet User Guide"), QStringLiteral("Keyboard Shortcuts"),
                                       QStringLiteral("-"), QStringLiteral("Send Feedback\u2026"), QStringLiteral("-"),
                                       QStringLiteral("Check for Updates\u2026"), QStringLiteral("About Quillet")));
    int aboutRequests = 0;
    QObject::connect(&commands, &BetaCommands::aboutRequested, [&aboutRequests] { ++aboutRequests; });
    // About is the last entry in the order checked above.
    commands.menu()->actions().constLast()->trigger();
    EXPECT_EQ(aboutRequests, 1);

    EXPECT_EQ(BetaCommands::userGuideURL(), QUrl(QStringLiteral("https://brevane.org/guide")));
    // Fragment and path are compared separately to show that the shortcuts are a section of the
    // guide's own page.
    EXPECT_EQ(BetaCommands::keyboardShortcutsURL().fragment(), QStringLiteral("shortcuts"));
    EXPECT_EQ(BetaCommands::keyboardShortcutsURL().path(), QStringLiteral("/guide"));
}

TEST(HelpMenuTest, FeedbackMailNamesTheVersionAndTheOperatingSystem)
{
    const QString savedVersion = QCoreApplication::applicationVersion();
    QCoreApplication::setApplicationVersion(QStringLiteral("0.3.1"));
    const QUrl mail = BetaCommands::feedbackMailURL();
    // The version belongs to the whole application, so it is put back before the first assertion,
    // which would leave the test on failure.
    QCoreApplication::setApplicationVersion(savedVersion);

    ASSERT_TRUE(mail.isValid());
    EXPECT_EQ(mail.scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(mail.path(), QStringLiteral("quillet@brevane.org"));
    const QByteArray encoded = mail.toEncoded();
    // Line feeds and the dash travel percent-encoded, as mail clients expect.
    EXPECT_THAT(encoded.toStdString(), ::testing::HasSubstr("body=%0A%0A%E2%80%94%0AQuillet%200.3.1%0A"));
    const QUrlQuery query(mail);
    EXPECT_EQ(query.queryItems().at(0).first, QStringLiteral("subject"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded),
              QStringLiteral("Quillet Beta Feedback (v0.3.1)"));
    // Full decoding is needed to get real line feeds back. The system name differs between
    // machines, so it is asked for here as well.
    EXPECT_EQ(query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded),
              QStringLiteral("\n\n\u2014\nQuillet 0.3.1\n") + QSysInfo::prettyProductName());
}

} // namespace
