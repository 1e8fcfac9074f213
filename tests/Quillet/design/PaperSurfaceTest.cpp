#include <design/BrevaneColor.h>
#include <design/BrevaneScrollPage.h>
#include <design/PaperSurface.h>

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QPalette>
#include <QScrollArea>

#include <gmock/gmock.h>

namespace {

// Switches the application between a light and a dark window colour, which is what the appearance is read from,
// and puts the original palette back whatever the test does.
class AppearanceSwitch
{
public:
    AppearanceSwitch()
        : m_original(QApplication::palette())
    { }
    ~AppearanceSwitch()
    {
        QApplication::setPalette(m_original);
        QCoreApplication::processEvents();
    }

    void set(bool dark)
    {
        QPalette palette = m_original;
        palette.setColor(QPalette::Window, dark ? QColor(0x1e, 0x1e, 0x22) : QColor(0xf4, 0xf4, 0xf4));
        QApplication::setPalette(palette);
        QCoreApplication::processEvents();
    }

private:
    QPalette m_original;
};

QRgb middlePixel(QWidget &widget)
{
    const QImage image = widget.grab().toImage();
    return image.pixel(image.width() / 2, image.height() / 2);
}

TEST(PaperSurfaceTest, PaintsThePaperOfTheCurrentAppearanceOnEveryPaint)
{
    AppearanceSwitch appearance;
    PaperSurface<QWidget> page;
    PaperSurface<QDialog> sheet;
    for (QWidget *surface : { static_cast<QWidget *>(&page), static_cast<QWidget *>(&sheet) }) {
        surface->resize(40, 30);
        // The same open widget repaints in the other colour after a switch: nothing is cached.
        for (const bool dark : { false, true, false }) {
            appearance.set(dark);
            EXPECT_EQ(middlePixel(*surface), BrevaneColor::paper().resolved(dark).rgba())
                << surface->metaObject()->className() << (dark ? " dark" : " light");
        }
    }
}

TEST(PaperSurfaceTest, ScrollPageShowsWhatIsBehindItUntilAskedForPaper)
{
    AppearanceSwitch appearance;
    appearance.set(true);
    QScrollArea scroll;
    auto *page = new BrevaneScrollPage(&scroll);
    page->resize(40, 30);
    const QRgb paper = BrevaneColor::paper().resolved(true).rgba();
    EXPECT_NE(middlePixel(*page), paper);
    page->setPaintsPaper(true);
    EXPECT_EQ(middlePixel(*page), paper);
}

} // namespace
