/*
 * Checks the setup sheet for a local model: its steps, closing line, copy buttons and download
 * link. No server is needed, as each case hands the sheet a ready-made environment and the
 * callbacks just count. Buttons are found by object name, the copy ones by "copy:" and their
 * command.
 */
#include <editor/OllamaSetupSheet.h>

#include <design/BrevaneButton.h>
#include <design/BrevaneText.h>
#include <services/DesktopHandOff.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

namespace {

struct SheetCase
{
    const char *name;
    // Unset means no server was found; a set value with an empty list is a server without models.
    std::optional<OllamaEnvironment> environment;
    bool stepOneDone;
    bool stepTwoDone;
    QString readyLine; // empty: no ready line
    QString closeText;
};

} // namespace

TEST(OllamaSetupSheetTest, stepsFollowTheProbeAndReturnAlwaysCloses)
{
    // In the last case the 7b model is listed first, yet 3b is named, so the order of installation
    // does not decide.
    const QList<SheetCase> cases {
        { "no server", std::nullopt, false, false, {}, "Close" },
        { "server without models", OllamaEnvironment({}), true, false, {}, "Close" },
        { "one model, not qwen", OllamaEnvironment({ "llama3:8b" }), true, true,
          "Local AI is ready \u2014 suggestions will use llama3:8b.", "Done" },
        { "the preference list decides", OllamaEnvironment({ "qwen2.5:7b", "qwen2.5:3b" }), true, true,
          "Local AI is ready \u2014 suggestions will use qwen2.5:3b.", "Done" },
    };
    int rechecks = 0;
    int closes = 0;
    OllamaSetupSheet sheet([&] { ++rechecks; }, [&] { ++closes; }, QUrl(QStringLiteral("https://example.invalid/")));
    sheet.show();
    // One sheet goes through all cases, so each must replace what the last one left. It also has
    // to stay open after Return, since a child of a hidden window is not visible.
    for (const SheetCase &test : cases) {
        SCOPED_TRACE(test.name);
        sheet.setEnvironment(test.environment);
        EXPECT_EQ(sheet.status().serverFound, test.stepOneDone);
        EXPECT_EQ(sheet.status().ready(), test.stepTwoDone);
        auto *ready = sheet.findChild<BrevaneText *>(QStringLiteral("readyLine"));
        EXPECT_EQ(ready->isVisible(), !test.readyLine.isEmpty());
        if (!test.readyLine.isEmpty()) {
            EXPECT_EQ(ready->text(), test.readyLine);
        }
        EXPECT_EQ(sheet.findChild<BrevaneButton *>(QStringLiteral("closeButton"))->text(), test.closeText);
        const int before = closes;
        QTest::keyClick(&sheet, Qt::Key_Return);
        EXPECT_EQ(closes, before + 1);
    }
    sheet.findChild<BrevaneButton *>(QStringLiteral("recheckButton"))->click();
    EXPECT_EQ(rechecks, 1);
}

TEST(OllamaSetupSheetTest, copyPutsExactlyTheCommandOnTheClipboard)
{
    OllamaSetupSheet sheet({}, {}, {});
    sheet.show();
    // Put there first so that leftover text cannot pass for a copied command.
    QGuiApplication::clipboard()->setText(QStringLiteral("something older"));
    sheet.findChild<BrevaneButton *>(QStringLiteral("copy:") + OllamaSetupSheet::pullCommand())->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("ollama pull qwen2.5:3b"));
    EXPECT_TRUE(sheet.isVisible());
    sheet.findChild<BrevaneButton *>(QStringLiteral("copy:") + OllamaSetupSheet::serveCommand())->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("ollama serve"));
}

TEST(OllamaSetupSheetTest, aDownloadPageNothingOpensIsReported)
{
    QList<QUrl> asked;
    // The old services are kept and put back, because these refer to a local list.
    const DesktopHandOff::Services previous = DesktopHandOff::replaceServices({
        [&](const QUrl &url) {
            asked.append(url);
            return false;
        },
        [](const QString &, std::function<void(bool)> answered) { answered(false); },
    });
    const QUrl page(QStringLiteral("https://example.invalid/download"));
    OllamaSetupSheet sheet({}, {}, page);
    sheet.show();
    sheet.findChild<BrevaneButton *>(QStringLiteral("downloadLink"))->click();
    // Restored before the fatal check below, which could leave the test early.
    DesktopHandOff::replaceServices(previous);
    EXPECT_EQ(asked, QList<QUrl> { page });
    auto *alert = sheet.findChild<QMessageBox *>(QStringLiteral("handOffAlert"));
    // The click has already returned, so the alert is open without blocking.
    ASSERT_NE(alert, nullptr);
    alert->close();
}
