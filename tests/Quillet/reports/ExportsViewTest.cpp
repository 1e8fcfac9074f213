#include "ReportsTestSupport.h"

#include <design/BrevaneButton.h>
#include <design/BrevaneText.h>
#include <reports/ExportProgressBar.h>
#include <reports/ExportsView.h>
#include <reports/MethodologyReportState.h>
#include <reports/MethodologyReportView.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QTabBar>
#include <QTest>
#include <QTextBrowser>

#include <gmock/gmock.h>

namespace {

class ExportsViewTest : public testing::Test, public QuilletTest::ReportsFixture
{
protected:
    QList<BrevaneButton *> buttons(QWidget *within, const QString &text) const
    {
        QList<BrevaneButton *> found;
        for (BrevaneButton *button : within->findChildren<BrevaneButton *>()) {
            if (button->text() == text && button->isVisibleTo(within)) {
                found << button;
            }
        }
        return found;
    }

    bool showsText(QWidget *within, const QString &text) const
    {
        for (BrevaneText *label : within->findChildren<BrevaneText *>()) {
            if (label->text() == text && label->isVisibleTo(within)) {
                return true;
            }
        }
        return false;
    }
};

TEST_F(ExportsViewTest, CardsFollowTheProjectAndTheTabs)
{
    ExportsView view(session());
    view.resize(1000, 700);
    view.show();
    settle();
    ASSERT_EQ(view.sectionBar()->count(), 6);
    EXPECT_EQ(view.sectionBar()->tabText(view.sectionBar()->currentIndex()), QStringLiteral("Matrices"));
    const QList<BrevaneButton *> csv = buttons(&view, QStringLiteral("Export CSV"));
    ASSERT_EQ(csv.size(), 2);
    EXPECT_FALSE(csv[0]->isEnabled());
    EXPECT_EQ(csv[0]->toolTip(), QStringLiteral("Add codes and code some segments before exporting."));
    EXPECT_TRUE(showsText(&view, QStringLiteral("CODES")));
    EXPECT_EQ(view.findChildren<QCheckBox *>().size(), 2);

    // Coding in another screen reaches this one without a reload by hand.
    const Recording interview = addRecording(QStringLiteral("Interview"));
    const QList<Segment> lines = addLines(interview, { { QStringLiteral("Ana"), QStringLiteral("Hello there") } });
    code(lines[0], addCode(QStringLiteral("Trust")));
    settle();
    EXPECT_TRUE(buttons(&view, QStringLiteral("Export CSV"))[0]->isEnabled());
    EXPECT_EQ(buttons(&view, QStringLiteral("Export CSV"))[0]->toolTip(),
              QStringLiteral("Save this export to a file."));
    EXPECT_TRUE(showsText(&view, QStringLiteral("CODE")));

    view.sectionBar()->setCurrentIndex(0);
    QApplication::processEvents();
    EXPECT_EQ(view.state().selectedSection(), ExportsState::Section::transcripts);
    EXPECT_TRUE(view.findChildren<QCheckBox *>().isEmpty() || !view.findChildren<QCheckBox *>()[0]->isVisibleTo(&view));
    EXPECT_TRUE(showsText(&view, QStringLiteral("Interview")));
    EXPECT_EQ(buttons(&view, QStringLiteral("Save As")).size(), 1);

    view.sectionBar()->setCurrentIndex(5);
    QApplication::processEvents();
    const QList<BrevaneButton *> package = buttons(&view, QStringLiteral("Export Full Package"));
    ASSERT_EQ(package.size(), 1);
    EXPECT_TRUE(package[0]->isEnabled());

    // While the package is written, the button waits for it; the strip below tells where it went.
    chooseFor(view.state().writer(), QStringLiteral("package.zip"));
    QTest::mouseClick(package[0], Qt::LeftButton);
    EXPECT_FALSE(package[0]->isEnabled());
    EXPECT_EQ(package[0]->toolTip(), QStringLiteral("Another export is being written."));
    settle();
    EXPECT_TRUE(package[0]->isEnabled());
    EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("package.zip"))));
    EXPECT_EQ(view.progressBar()->statusText(), QStringLiteral("Saved “package.zip”."));
}

TEST_F(ExportsViewTest, TheMethodologyTabGeneratesTheReportAndCopiesItsMarkdown)
{
    ExportsView view(session());
    view.resize(1000, 700);
    view.show();
    view.sectionBar()->setCurrentIndex(4);
    QApplication::processEvents();
    MethodologyReportView *report = view.methodologyView();
    ASSERT_NE(report, nullptr);
    EXPECT_FALSE(report->actionBar()->isVisibleTo(report));
    settle();
    ASSERT_EQ(report->state().phase(), MethodologyReportState::Phase::shown);
    EXPECT_TRUE(report->actionBar()->isVisibleTo(report));
    EXPECT_TRUE(report->reportText()->toPlainText().startsWith(QStringLiteral("Pilot\nMethodology Report")));

    QTest::mouseClick(report->copyButton(), Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), report->state().reportMarkdown());
    EXPECT_TRUE(QApplication::clipboard()->text().startsWith(QStringLiteral("# Methodology Report: Pilot\n")));
}

} // namespace
