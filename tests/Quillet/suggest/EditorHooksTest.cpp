#include "../editor/EditorTestSupport.h"

#include <codebook/ThemeDiscoverySheet.h>
#include <codebook/ThemeDiscoveryState.h>
#include <design/BrevaneButton.h>
#include <editor/EditorSuggestionHook.h>
#include <editor/OllamaSetupSheet.h>
#include <editor/SuggestionState.h>
#include <editor/TranscriptEditorView.h>
#include <support/http/FakeOllamaServer.h>

#include <QAbstractButton>
#include <QTcpServer>
#include <QTest>

using namespace EditorTest;
using QuilletTest::FakeOllamaServer;

// No server on the loopback port: the banner offers the setup sheet, which opens, marks the editor as showing
// it (so the transcript's keys stay out of its way) and closes on Return.
TEST_F(EditorFixture, withoutAServerTheBannerOpensTheSetupSheet)
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 11434))
        GTEST_SKIP() << "something listens on the model server's port here";
    probe.close();
    TranscriptEditorView view(editor(), nullptr);
    view.show();
    SuggestionState *suggestions = attachSuggestions(view, editor());
    ASSERT_TRUE(QTest::qWaitFor([&] { return suggestions->aiProbeCompleted(); }, 5000));
    auto *setup = view.findChild<QAbstractButton *>(QStringLiteral("setUpLocalAI"));
    ASSERT_TRUE(setup);
    EXPECT_TRUE(setup->isVisible());
    setup->click();
    auto *sheet = view.findChild<OllamaSetupSheet *>();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(editor().showingAISetup());
    EXPECT_FALSE(sheet->status().serverFound);
    QTest::keyClick(sheet, Qt::Key_Return);
    EXPECT_FALSE(editor().showingAISetup());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view.findChild<OllamaSetupSheet *>(); }, 2000));
}

// Without codes the banner's Discover Themes waits for a local model, then opens the theme sheet; every theme
// added there is in the editor's codebook at once and the banner goes.
TEST_F(EditorFixture, theNoCodesBannerDiscoversThemesOnceALocalModelIsThere)
{
    for (const Code &code : store().fetchAllCodes())
        session().deleteCode(code.id);
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor().codebook().isEmpty(); }));
    FakeOllamaServer server;
    server.setInstalledModels({ QStringLiteral("qwen2.5:3b") });
    server.answerEveryGenerate(FakeOllamaServer::generateAnswer(
        QStringLiteral("{\"themes\": [{\"name\": \"Export Friction\", \"definition\": \"Trouble getting data out.\", "
                       "\"quote\": \"export\"}]}")));
    TranscriptEditorView view(editor(), nullptr);
    view.resize(1000, 700);
    view.show();
    auto *banner = view.findChild<QWidget *>(QStringLiteral("noCodesBanner"));
    auto *discover = view.findChild<QAbstractButton *>(QStringLiteral("discoverThemes"));
    ASSERT_TRUE(banner && discover);
    EXPECT_TRUE(banner->isVisible());
    EXPECT_FALSE(discover->isEnabled());
    EXPECT_EQ(discover->toolTip(), QStringLiteral("Needs local AI \u2014 see the setup banner above to get started."));

    auto *suggestions = new SuggestionState(
        editor(), { server.baseUrl(), std::chrono::milliseconds(5'000), std::chrono::milliseconds(2'000) });
    view.setSuggestions(suggestions);
    suggestions->probeAIEnvironment();
    ASSERT_TRUE(QTest::qWaitFor([&] { return discover->isEnabled(); }, 5000));
    EXPECT_EQ(discover->toolTip(),
              QStringLiteral("Let the local AI read this transcript and propose recurring themes "
                             "as candidate codes. You review each one."));
    QTest::mouseClick(discover, Qt::LeftButton);
    auto *sheet = view.findChild<ThemeDiscoverySheet *>();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return sheet->state().phase() == ThemeDiscoveryState::Phase::reviewing; }, 10000));
    const QList<BrevaneButton *> buttons = sheet->cardButtons(QStringLiteral("Export Friction"));
    ASSERT_FALSE(buttons.isEmpty());
    QTest::mouseClick(buttons.first(), Qt::LeftButton);
    // The editor reads the codebook again on the job runner.
    ASSERT_TRUE(QuilletTest::settle(session()));
    ASSERT_EQ(editor().codebook().size(), 1);
    EXPECT_EQ(editor().codebook().first().name, QStringLiteral("Export Friction"));
    EXPECT_FALSE(banner->isVisible());
}
