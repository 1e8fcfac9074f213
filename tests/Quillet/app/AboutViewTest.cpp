/*
 * Checks the About window from its text to its behaviour on screen. The first tests need no window
 * and look at how version and build number become one line; the later ones build the view, follow
 * its links through an injected opener, and measure its labels. The last two go through
 * showAbout(), which hands out one shared window, so each leaves it closed for whatever runs next.
 */
#include <shell/AboutView.h>

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <gmock/gmock.h>

namespace {

// Either half can be missing by itself: an empty version becomes 0.0.0 and an empty build number
// 0, so the line keeps its shape.
TEST(AboutViewTest, VersionLineUsesStandInsForMissingValues)
{
    EXPECT_EQ(AboutView::versionLine(QStringLiteral("0.1.0"), QStringLiteral("42")),
              QStringLiteral("Version 0.1.0 (42)"));
    EXPECT_EQ(AboutView::versionLine(QStringLiteral("0.1.0"), QString()), QStringLiteral("Version 0.1.0 (0)"));
    EXPECT_EQ(AboutView::versionLine(QString(), QStringLiteral("42")), QStringLiteral("Version 0.0.0 (42)"));
    EXPECT_EQ(AboutView::versionLine(QString(), QString()), QStringLiteral("Version 0.0.0 (0)"));
}

TEST(AboutViewTest, BuildNumberMustBeText)
{
    // The version and the property belong to the application object that every test in the process
    // shares, so both are put back at the end.
    const QString savedVersion = QCoreApplication::applicationVersion();
    // An integer 17 is deliberately the wrong type: it must read as missing and give "0", not be
    // converted to "17".
    qApp->setProperty("buildNumber", 17);
    QCoreApplication::setApplicationVersion(QString());
    EXPECT_EQ(AboutView::buildNumber(), QStringLiteral("0"));
    EXPECT_EQ(AboutView::shortVersion(), QStringLiteral("0.0.0"));

    qApp->setProperty("buildNumber", QStringLiteral("17"));
    QCoreApplication::setApplicationVersion(QStringLiteral("2.3.4"));
    // Built after both values are set, so the label shows what was current at construction.
    AboutView view;
    EXPECT_EQ(view.findChild<QLabel *>(QStringLiteral("aboutVersion"))->text(), QStringLiteral("Version 2.3.4 (17)"));

    // Setting an invalid QVariant removes a dynamic property, which leaves no trace of it for
    // other tests.
    qApp->setProperty("buildNumber", QVariant());
    QCoreApplication::setApplicationVersion(savedVersion);
}

TEST(AboutViewTest, LinksHandTheirAddressesToTheDesktop)
{
    QList<QUrl> opened;
    // The callback takes the place of the desktop, so no browser or mail program starts during the
    // test.
    AboutView view([&opened](const QUrl &url) { opened.append(url); });
    const QList<QLabel *> links = view.findChildren<QLabel *>(QStringLiteral("aboutLink"));
    ASSERT_EQ(links.size(), 3);
    // Each link carries its address as its tooltip, and emitting the signal stands for a click.
    // ElementsAre below also fixes the order of the three.
    for (QLabel *link : links)
        emit link->linkActivated(link->toolTip());
    EXPECT_THAT(opened,
                testing::ElementsAre(AboutView::websiteUrl(), AboutView::privacyUrl(), AboutView::contactUrl()));
    EXPECT_EQ(AboutView::websiteUrl().scheme(), QStringLiteral("https"));
    EXPECT_EQ(AboutView::privacyUrl().path(), QStringLiteral("/privacy"));
    EXPECT_EQ(AboutView::contactUrl().scheme(), QStringLiteral("mailto"));
}

TEST(AboutViewTest, FixedWidthAndTheWholeCreditsParagraphShown)
{
    AboutView view;
    view.show();
    // Lets the pending layout work run, so the sizes measured below are the final ones.
    QCoreApplication::processEvents();
    EXPECT_EQ(view.width(), 420);
    auto *credits = view.findChild<QLabel *>(QStringLiteral("aboutCredits"));
    ASSERT_NE(credits, nullptr);
    EXPECT_TRUE(credits->wordWrap());
    EXPECT_LE(credits->width(), 360);
    // A wrapped label that is shorter than its text needs at this width would cut off its last
    // lines.
    EXPECT_GE(credits->height(), credits->heightForWidth(credits->width()));
    EXPECT_LE(view.findChild<QLabel *>(QStringLiteral("aboutTagline"))->width(), 360);
    // The components the application really ships with, each with its licence.
    for (const char *component : { "Qt 6 (LGPL-3.0)", "SQLite (public domain)", "FFmpeg (LGPL-2.1-or-later)",
                                   "PocketSphinx (BSD-2-Clause)", "OpenBLAS (BSD-3-Clause)", "Whisper models (MIT)." })
        EXPECT_TRUE(credits->text().contains(QString::fromUtf8(component))) << component;
}

TEST(AboutViewTest, ChoosingAboutTwiceLeavesOneWindow)
{
    AboutView *first = AboutView::showAbout();
    AboutView *second = AboutView::showAbout();
    EXPECT_EQ(first, second);
    int aboutWindows = 0;
    // Counts visible windows by object name, since equal pointers alone would not rule out a
    // second window.
    for (QWidget *window : QApplication::topLevelWidgets())
        aboutWindows += window->objectName() == QStringLiteral("about") && window->isVisible();
    EXPECT_EQ(aboutWindows, 1);
    first->close();
}

TEST(AboutViewTest, OpensCentredOverTheWindowAndClosesWithEscapeOrCtrlW)
{
    QWidget main;
    main.setGeometry(200, 150, 1000, 700);
    main.show();
    main.activateWindow();
    // The main window must be active before About opens, as it is the one About is expected to
    // centre over.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    for (const QKeySequence &keys : { QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W) }) {
        AboutView *about = AboutView::showAbout();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(about));
        // The distance is the horizontal and vertical offsets added up, so 2 pixels off each way
        // still passes; this leaves room for rounding and window frames.
        EXPECT_LE((about->geometry().center() - main.frameGeometry().center()).manhattanLength(), 4);
        about->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(about));
        QTest::keySequence(about, keys);
        EXPECT_FALSE(about->isVisible()) << keys.toString().toStdString();
        // Gives the second key the same start as the first, and the second round also shows that a
        // closed About window opens again.
        main.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    }
}

} // namespace
