/*
 * Checks what a user is told when the desktop cannot open a page, start an email or show a project
 * on disk. A test first puts a ScriptedDesktop in place of the services DesktopHandOff uses, then
 * triggers a menu item, a button or a direct call, and collects the resulting alert with
 * takeAlert. Both answers start as refusals, so an alert is the normal outcome until a test sets a
 * flag. The clipboard and the installed services are shared by the whole process, so the
 * ScriptedDesktop has to exist before the first hand-off.
 */
#include <app/JobRunner.h>
#include <design/BrevaneButton.h>
#include <help/BetaCommands.h>
#include <help/PrivacyDashboardView.h>
#include <services/DesktopHandOff.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gmock/gmock.h>

#include <functional>

namespace {

// A desktop of the test's own for the length of one test: what it was asked to open, and whether it could.
class ScriptedDesktop
{
public:
    // Both callbacks capture this object, so they record into its lists and read its flags at the
    // moment of the call; a test can change a flag between two clicks.
    ScriptedDesktop()
        : m_previous(DesktopHandOff::replaceServices({
            [this](const QUrl &url) {
                opened.append(url);
                return opens;
            },
            [this](const QString &path, std::function<void(bool)> answered) {
                shown.append(path);
                // Answers before returning, which lets a test look for the alert right after the
                // click without waiting.
                answered(fileManagerShows);
            },
        }))
    {
        // Text left by an earlier test could satisfy a copy check or break the check that nothing
        // was copied.
        QApplication::clipboard()->clear();
    }
    // The installed callbacks point at this object, so the earlier services must be back before it
    // goes away.
    ~ScriptedDesktop() { DesktopHandOff::replaceServices(m_previous); }

    bool opens = false;
    bool fileManagerShows = false;
    QList<QUrl> opened;
    QStringList shown;

private:
    // Declared last because members are initialized in order: the flags and lists exist before the
    // callbacks that use them are installed.
    DesktopHandOff::Services m_previous;
};

// The alert a failed hand-off left over `window`, once; nothing when there is none.
QMessageBox *takeAlert(QWidget &window)
{
    // The search goes through all descendants of the window, by object name.
    auto *alert = window.findChild<QMessageBox *>(QStringLiteral("handOffAlert"));
    if (alert)
        alert->setObjectName(QString());
    return alert;
}

// The title must match exactly, including the single ellipsis character; null means no such item.
QAction *helpItem(const BetaCommands &commands, const QString &title)
{
    for (QAction *action : commands.menu()->actions()) {
        if (action->text() == title)
            return action;
    }
    return nullptr;
}

TEST(DesktopHandOffTest, HelpItemsNoProgramTakesSaySoAndOfferTheAddressToCopy)
{
    ScriptedDesktop desktop;
    QMainWindow window;
    BetaCommands commands(window.menuBar());
    window.show();
    const struct
    {
        QString item;
        QString title;
        // Used twice: it must appear within the alert's text and be the whole clipboard text after
        // the copy. For feedback that is the bare mail address, without the mailto scheme.
        QString copied;
    } rows[] = {
        { QStringLiteral("Quillet User Guide"), QStringLiteral("Couldn't Open Web Page"),
          QStringLiteral("https://brevane.org/guide") },
        { QStringLiteral("Keyboard Shortcuts"), QStringLiteral("Couldn't Open Web Page"),
          QStringLiteral("https://brevane.org/guide#shortcuts") },
        { QStringLiteral("Send Feedback\u2026"), QStringLiteral("Couldn't Start an Email"),
          QStringLiteral("quillet@brevane.org") },
    };
    for (const auto &row : rows) {
        QAction *item = helpItem(commands, row.item);
        ASSERT_NE(item, nullptr) << row.item.toStdString();
        item->trigger();
        QMessageBox *alert = takeAlert(window);
        ASSERT_NE(alert, nullptr) << row.item.toStdString();
        EXPECT_EQ(alert->windowTitle(), row.title);
        EXPECT_THAT(alert->informativeText().toStdString(), testing::HasSubstr(row.copied.toStdString()));
        auto *copy = alert->findChild<QPushButton *>(QStringLiteral("copyButton"));
        ASSERT_NE(copy, nullptr);
        // Being the default button, it also answers the Enter key.
        EXPECT_EQ(alert->defaultButton(), copy);
        copy->click();
        EXPECT_EQ(QApplication::clipboard()->text(), row.copied);
    }
    // One request per row, in row order, so the last is the feedback mail. The size is asserted
    // first because last() needs a non-empty list.
    ASSERT_EQ(desktop.opened.size(), 3);
    EXPECT_EQ(desktop.opened.last().scheme(), QStringLiteral("mailto"));

    // A desktop that opens the page needs no word.
    desktop.opens = true;
    helpItem(commands, QStringLiteral("Quillet User Guide"))->trigger();
    EXPECT_EQ(desktop.opened.last(), BetaCommands::userGuideURL());
    EXPECT_EQ(takeAlert(window), nullptr);
}

TEST(DesktopHandOffTest, RevealTriesTheFileManagerThenTheFolderThenOffersThePath)
{
    ScriptedDesktop desktop;
    QTemporaryDir folder;
    const QString package = QDir(folder.path()).filePath(QStringLiteral("Pilot Study.qproj"));
    ASSERT_TRUE(QDir().mkpath(package));
    JobRunner jobs;
    PrivacyDashboardView view(package, jobs);
    view.show();
    auto *reveal = view.findChild<BrevaneButton *>(QStringLiteral("revealButton"));
    ASSERT_NE(reveal, nullptr);

    reveal->click();
    EXPECT_EQ(desktop.shown, QStringList { package });
    // The fallback opens the folder that holds the package, not the package itself.
    EXPECT_EQ(desktop.opened, QList<QUrl> { QUrl::fromLocalFile(folder.path()) });
    QMessageBox *alert = takeAlert(view);
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->windowTitle(), QStringLiteral("Couldn't Show in File Manager"));
    EXPECT_THAT(alert->informativeText().toStdString(), testing::HasSubstr(package.toStdString()));
    alert->findChild<QPushButton *>(QStringLiteral("copyButton"))->click();
    EXPECT_EQ(QApplication::clipboard()->text(), package);

    // The folder opens where no file manager answers; one that answers is all it takes.
    desktop.opens = true;
    reveal->click();
    // One open from the first click and one from this click.
    EXPECT_EQ(desktop.opened.size(), 2);
    desktop.fileManagerShows = true;
    reveal->click();
    EXPECT_EQ(desktop.opened.size(), 2);
    // The file manager was asked on all three clicks, while the folder was opened on the first
    // two.
    EXPECT_EQ(desktop.shown.size(), 3);
    EXPECT_EQ(takeAlert(view), nullptr);
}

// Escape closes a hand-off's alert as it closes every other alert, and copies nothing.
TEST(DesktopHandOffTest, EscapeClosesTheAlertWithoutCopying)
{
    ScriptedDesktop desktop;
    QMainWindow window;
    window.show();
    const std::function<void()> handOffs[] = {
        [&] { DesktopHandOff::openUrl(BetaCommands::userGuideURL(), &window); },
        [&] { DesktopHandOff::openUrl(QUrl(QStringLiteral("mailto:quillet@brevane.org")), &window); },
        [&] { DesktopHandOff::revealInFileManager(QDir::tempPath(), &window); },
    };
    for (const auto &handOff : handOffs) {
        handOff();
        // A QPointer turns null if the alert is deleted on closing, so the check after Escape
        // accepts both a deleted and a hidden alert.
        const QPointer<QMessageBox> alert = takeAlert(window);
        ASSERT_NE(alert, nullptr);
        QTest::keyClick(alert, Qt::Key_Escape);
        EXPECT_TRUE(!alert || !alert->isVisible());
        EXPECT_TRUE(QApplication::clipboard()->text().isEmpty());
    }
}

} // namespace
