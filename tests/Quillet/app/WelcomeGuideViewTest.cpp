/*
 * Shows a guide widget and checks it from outside, once through clicks and once through its child
 * widgets. Counters captured by the two callbacks tell which button fired and how often. The step
 * row is rebuilt as text from object names and horizontal positions, so its layout must have run
 * before it is read.
 */
#include <app/WelcomeGuideView.h>
#include <design/BrevaneButton.h>

#include <QLabel>
#include <QTest>

#include <gmock/gmock.h>

namespace {

TEST(WelcomeGuideViewTest, EachButtonCallsItsOwnCallbackOncePerClick)
{
    int imports = 0;
    int samples = 0;
    WelcomeGuideView guide([&imports] { ++imports; }, [&samples] { ++samples; });
    guide.resize(900, 640);
    guide.show();
    QTest::mouseClick(guide.importButton(), Qt::LeftButton);
    EXPECT_EQ(imports, 1);
    EXPECT_EQ(samples, 0);
    // Two clicks must give two calls, so the button stays live after its first use; imports
    // staying at 1 shows the callbacks aren't crossed.
    QTest::mouseClick(guide.sampleButton(), Qt::LeftButton);
    QTest::mouseClick(guide.sampleButton(), Qt::LeftButton);
    EXPECT_EQ(samples, 2);
    EXPECT_EQ(imports, 1);
    EXPECT_TRUE(guide.importButton()->isEnabled());
    EXPECT_TRUE(guide.sampleButton()->isEnabled());
}

TEST(WelcomeGuideViewTest, ThreeStepsInOrderWithAnArrowBetweenEachPair)
{
    WelcomeGuideView guide([] {}, [] {});
    guide.resize(900, 640);
    guide.show();
    QCoreApplication::processEvents();

    QList<QWidget *> row;
    for (QWidget *child : guide.findChildren<QWidget *>()) {
        if (child->objectName() == QStringLiteral("workflowStep")
            || child->objectName() == QStringLiteral("workflowArrow"))
            row.append(child);
    }
    // findChildren follows the object tree, not the screen, so x decides the order. QWidget::x()
    // is relative to the parent, which makes the comparison meaningful only among siblings.
    std::sort(row.begin(), row.end(), [](QWidget *a, QWidget *b) { return a->x() < b->x(); });
    QStringList sequence;
    for (QWidget *item : row) {
        if (item->objectName() == QStringLiteral("workflowArrow")) {
            sequence.append(QStringLiteral("→"));
            continue;
        }
        sequence.append(item->findChild<QLabel *>(QStringLiteral("workflowStepTitle"))->text() + u'/'
                        + item->findChild<QLabel *>(QStringLiteral("workflowStepDescription"))->text());
    }
    EXPECT_THAT(sequence,
                testing::ElementsAre(QStringLiteral("Import/Add audio or video"), QStringLiteral("→"),
                                     QStringLiteral("Transcribe/Local AI transcription"), QStringLiteral("→"),
                                     QStringLiteral("Code & Analyze/AI-assisted coding")));
}

} // namespace
