#include "../editor/EditorTestSupport.h"

#include <editor/EditorSuggestionHook.h>
#include <editor/LocalAiSetupSheet.h>
#include <editor/SuggestionState.h>
#include <editor/TranscriptEditorView.h>

#include <QAbstractButton>
#include <QTcpServer>
#include <QTest>

using namespace EditorTest;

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
    auto *sheet = view.findChild<LocalAiSetupSheet *>();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(editor().showingAISetup());
    EXPECT_FALSE(sheet->status().serverFound);
    QTest::keyClick(sheet, Qt::Key_Return);
    EXPECT_FALSE(editor().showingAISetup());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view.findChild<LocalAiSetupSheet *>(); }, 2000));
}
