/*
 * Drives the design controls with synthesised Qt events and reads back what a user would notice:
 * text, opacity, pixels, focus, scroll position, tooltips and window width. Where a check depends
 * on focus or on a window being on screen, the test first waits for that state and stops if it
 * does not come. Several tables pair a label with a factory or a setter, so one sequence of checks
 * runs on each row and a failure names it. Application-wide state is shared between tests, which
 * is why the palette test puts the palette back.
 */
#include "../PointerInput.h"

#include <design/BrevaneAccentButtonStyle.h>
#include <design/BrevaneAlert.h>
#include <design/BrevaneButton.h>
#include <design/BrevaneChip.h>
#include <design/BrevaneColor.h>
#include <design/BrevaneEmptyState.h>
#include <design/BrevaneEyebrow.h>
#include <design/BrevaneFont.h>
#include <design/BrevaneGhostButtonStyle.h>
#include <design/BrevaneInlineButtonStyle.h>
#include <design/BrevanePrimaryButtonStyle.h>
#include <design/BrevaneScreenTitle.h>
#include <design/BrevaneStyle.h>
#include <design/BrevaneSymbol.h>
#include <design/BrevaneText.h>
#include <design/CountLabel.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPalette>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

#include <gmock/gmock.h>

#include <functional>
#include <memory>

namespace {

TEST(CountLabelTest, OneIsSingularEveryOtherCountAddsAnS)
{
    // Only exactly 1 is singular: minus one takes the s as well, and large counts are written
    // without a group separator.
    const struct
    {
        int count;
        const char *noun;
        const char *expected;
    } cases[] = {
        { 1, "excerpt", "1 excerpt" },
        { 0, "excerpt", "0 excerpts" },
        { 2, "linked excerpt", "2 linked excerpts" },
        { -1, "finding", "-1 findings" },
        { 12000, "segment", "12000 segments" },
    };
    for (const auto &row : cases)
        EXPECT_EQ(countLabel(row.count, QString::fromUtf8(row.noun)), QString::fromUtf8(row.expected));
}

TEST(BrevaneEyebrowTest, ShowsDiamondSpaceAndUpperCasedText)
{
    EXPECT_EQ(BrevaneEyebrow(QStringLiteral("Recordings")).text(), QStringLiteral("\u25C6 RECORDINGS"));
    EXPECT_EQ(BrevaneEyebrow(QString()).text(), QStringLiteral("\u25C6 "));
    // Full Unicode mapping, not a per-letter one.
    EXPECT_EQ(BrevaneEyebrow::displayText(QStringLiteral("straße")), QStringLiteral("\u25C6 STRASSE"));
}

TEST(BrevaneButtonStyleTest, OpacityFollowsEnabledAndPressedState)
{
    const struct
    {
        // Held by value, so what opacity() needs must live in BrevaneButtonStyle itself: a derived
        // type's override or extra fields would be cut off by this copy.
        BrevaneButtonStyle style;
        qreal pressed;
    } styles[] = {
        { BrevanePrimaryButtonStyle(), 0.8 },
        { BrevaneAccentButtonStyle(), 0.8 },
        { BrevaneGhostButtonStyle(), 0.6 },
        { BrevaneInlineButtonStyle(BrevaneColor::success()), 0.6 },
    };
    for (const auto &row : styles) {
        EXPECT_EQ(row.style.opacity(true, false), 1.0);
        EXPECT_EQ(row.style.opacity(true, true), row.pressed);
        EXPECT_EQ(row.style.opacity(false, false), 0.4);
        // Disabled wins over pressed and the two do not multiply: a ghost button gives 0.4 here,
        // not 0.6 and not 0.24. The comparisons are exact, so a product of factors could also fail
        // by rounding.
        EXPECT_EQ(row.style.opacity(false, true), 0.4);
    }
}

TEST(BrevaneButtonTest, DisabledButtonHeldDownStaysAtDisabledOpacityAndDoesNotClick)
{
    BrevaneButton button(QStringLiteral("New Project\u2026"), BrevanePrimaryButtonStyle());
    // There is no layout to size the button, and QTest aims at the centre of the widget when no
    // position is given.
    button.resize(button.sizeHint());
    button.show();
    QSignalSpy clicks(&button, &BrevaneButton::clicked);

    QTest::mousePress(&button, Qt::LeftButton);
    // Read between press and release, as the pressed opacity lasts only while the button is held
    // down.
    EXPECT_EQ(button.currentOpacity(), 0.8);
    QTest::mouseRelease(&button, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 1);

    button.setEnabled(false);
    QTest::mousePress(&button, Qt::LeftButton);
    EXPECT_EQ(button.currentOpacity(), 0.4);
    QTest::mouseRelease(&button, Qt::LeftButton);
    // The spy adds up over the whole test, so 1 is still the click made while the button was
    // enabled.
    EXPECT_EQ(clicks.count(), 1);
}

TEST(BrevaneButtonTest, ReturnEnterAndSpacePressTheFocusedButton)
{
    QWidget window;
    auto *button = new BrevaneButton(QStringLiteral("Save Study Frame"), BrevaneAccentButtonStyle(), &window);
    window.show();
    window.activateWindow();
    // A widget gets keyboard focus only inside the active window, so without activation the checks
    // below would prove nothing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    button->setFocus();
    QSignalSpy clicks(button, &BrevaneButton::clicked);
    QTest::keyClick(button, Qt::Key_Return);
    // The keypad's Enter comes with a modifier of its own. The button therefore cannot simply
    // refuse every modifier to keep out Ctrl+Return; it has to let this one through.
    QTest::keyClick(button, Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_EQ(clicks.count(), 3);
    // With a modifier, Return is a shortcut's, not the button's.
    QTest::keyClick(button, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(clicks.count(), 3);
}

// Pixels that differ between a control drawn without and with keyboard focus.
int focusMarkPixels(QWidget &window, QWidget *control)
{
    // Takes the focus away from the control, which may have received it when the window was
    // activated, so that the first picture is really the unfocused one.
    window.setFocus();
    const QImage without = control->grab().toImage();
    // Focus is given as if by a click, so a mark that is drawn only after moving with Tab would
    // count as no difference.
    control->setFocus(Qt::MouseFocusReason);
    EXPECT_TRUE(control->hasFocus());
    const QImage with = control->grab().toImage();
    int differing = 0;
    // Bounded by the smaller picture, so a control that changes size with focus is never read
    // outside either image. Each comparison adds 0 or 1.
    for (int y = 0; y < std::min(without.height(), with.height()); ++y) {
        for (int x = 0; x < std::min(without.width(), with.width()); ++x)
            differing += without.pixel(x, y) != with.pixel(x, y);
    }
    return differing;
}

TEST(BrevaneFocusTest, FocusShowsOnFilledButtonsAndCheckBoxes)
{
    BrevaneStyle style; // outlives the window whose check box uses it
    QWidget window;
    window.setFocusPolicy(Qt::StrongFocus);
    auto *row = new QHBoxLayout(&window);
    auto *check = new QCheckBox(QStringLiteral("Include unused codes"), &window);
    check->setStyle(&style);
    const QList<QWidget *> controls = {
        new BrevaneButton(QStringLiteral("Save Study Frame"), BrevaneAccentButtonStyle(), &window),
        new BrevaneButton(QStringLiteral("New Project\u2026"), BrevanePrimaryButtonStyle(), &window),
        new BrevaneButton(QStringLiteral("Cancel"), BrevaneGhostButtonStyle(), &window),
        check,
    };
    // The layout must place the controls before the window is shown, since the pictures are taken
    // at their laid out sizes.
    for (QWidget *control : controls)
        row->addWidget(control);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    for (QWidget *control : controls) {
        // A ring, not a few antialiased corner pixels: at least the length of two of its sides.
        EXPECT_GT(focusMarkPixels(window, control), control->width() + control->height())
            << control->metaObject()->className() << " " << control->property("text").toString().toStdString();
    }
}

TEST(BrevaneStyleTest, AControlInAScrollingFormTakesTheWheelOnlyWithKeyboardFocus)
{
    BrevaneStyle style; // outlives the controls that use it
    const struct
    {
        const char *name;
        // The parent passed in owns the new control, so it goes with the form at the end of each
        // round, before the style does. The value function casts without a check, so both
        // functions of a row must be for the same class.
        std::function<QWidget *(QWidget *)> make;
        std::function<int(const QWidget *)> value;
    } controls[] = {
        { "combo box",
          [](QWidget *parent) {
              auto *combo = new QComboBox(parent);
              // The first item added becomes current, which leaves two more for a downward turn to
              // move to.
              combo->addItems({ QStringLiteral("None"), QStringLiteral("Trust"), QStringLiteral("Workload") });
              return combo;
          },
          [](const QWidget *control) { return static_cast<const QComboBox *>(control)->currentIndex(); } },
        { "spin box",
          [](QWidget *parent) {
              auto *spin = new QSpinBox(parent);
              // Away from the ends of the range. At the default minimum of 0 a downward turn could
              // not change the value, and the focused check would fail for the wrong reason.
              spin->setValue(5);
              return spin;
          },
          [](const QWidget *control) { return static_cast<const QSpinBox *>(control)->value(); } },
        { "slider",
          [](QWidget *parent) {
              auto *slider = new QSlider(Qt::Horizontal, parent);
              slider->setValue(50);
              return slider;
          },
          [](const QWidget *control) { return static_cast<const QSlider *>(control)->value(); } },
    };
    for (const auto &row : controls) {
        QScrollArea form;
        form.resize(300, 200);
        form.setWidgetResizable(true);
        auto *page = new QWidget(&form);
        auto *column = new QVBoxLayout(page);
        auto *first = new QLineEdit(page);
        column->addWidget(first);
        QWidget *control = row.make(page);
        control->setStyle(&style);
        column->addWidget(control);
        // Makes the page far taller than the 200 pixel form. Without it there would be nothing to
        // scroll, which the assertion on the bar's maximum guards against.
        column->addSpacing(1000);
        form.setWidget(page);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        // Parks the focus elsewhere, so the control starts without it even if showing the form had
        // given it focus.
        first->setFocus();
        QScrollBar *bar = form.verticalScrollBar();
        const int value = row.value(control);
        ASSERT_GT(bar->maximum(), 0);

        // Qt::StrongFocus means Tab and click only. With Qt::WheelFocus the turn of the wheel
        // would itself focus the control, which could then take the event meant for the form.
        EXPECT_EQ(control->focusPolicy(), Qt::StrongFocus) << row.name;
        QuilletTest::turnWheelDown(control);
        // Both halves matter: a control that ignored the turn but still swallowed the event would
        // keep its value and pass here, yet leave the form standing still and fail on the next
        // line.
        EXPECT_EQ(row.value(control), value) << row.name;
        EXPECT_GT(bar->value(), 0) << row.name << ": the form did not scroll";
        EXPECT_FALSE(control->hasFocus()) << row.name;

        // The form has already moved once, so the second turn is measured from here. Now the
        // focused control must use the event up: its value changes and the form stays where it is.
        const int scrolled = bar->value();
        control->setFocus();
        QuilletTest::turnWheelDown(control);
        EXPECT_NE(row.value(control), value) << row.name;
        EXPECT_EQ(bar->value(), scrolled) << row.name;
    }
}

TEST(BrevaneChipTest, RemoveButtonOnlyWithCallbackAndOnlyItRemoves)
{
    BrevaneChip plain(QStringLiteral("Trust"), QColor(0x33, 0x66, 0x99));
    EXPECT_EQ(plain.removeButton(), nullptr);

    int removals = 0;
    // The callback holds a reference to the counter, which is declared first and so outlives the
    // chip.
    BrevaneChip removable(QStringLiteral("Trust"), QColor(0x33, 0x66, 0x99), [&removals] { ++removals; });
    removable.resize(removable.sizeHint());
    removable.show();
    // Stops the test here when there is no button, as the click below needs one.
    ASSERT_NE(removable.removeButton(), nullptr);
    QTest::mouseClick(&removable, Qt::LeftButton, {}, QPoint(10, removable.height() / 2)); // on the text
    EXPECT_EQ(removals, 0);
    QTest::mouseClick(removable.removeButton(), Qt::LeftButton);
    EXPECT_EQ(removals, 1);
}

// A name a screen title or a chip cut to fit is whole in its tooltip, as written even where it looks like markup;
// one shown whole has no tooltip.
TEST(CutNameTest, AScreenTitleOrAChipShowsANameItCutWholeAsWrittenOnHover)
{
    const QString name = QStringLiteral("<b>Ward</b> & co: night shift lead at the regional warehouse");
    const QString shortName = QStringLiteral("Ward & co");
    const struct
    {
        const char *widget;
        // The widgets have no parent, so the caller owns them; the loop puts each into a
        // unique_ptr.
        std::function<QWidget *(const QString &)> make;
    } widgets[] = {
        { "screen title", [](const QString &text) { return new BrevaneScreenTitle(text); } },
        { "chip", [](const QString &text) { return new BrevaneChip(text, QColor(0x33, 0x66, 0x99)); } },
    };
    for (const auto &row : widgets) {
        SCOPED_TRACE(row.widget);
        for (const QString &text : { name, shortName }) {
            const std::unique_ptr<QWidget> widget(row.make(text));
            // 200 pixels cut the long name but hold "Ward & co" whole, so one width gives both
            // outcomes.
            widget->resize(200, widget->sizeHint().height());
            widget->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(widget.get()));
            EXPECT_EQ(QuilletTest::toolTipReadAt(widget.get(), widget->rect().center()),
                      text == name ? name : QString());
        }
    }
}

TEST(BrevaneEmptyStateTest, ButtonOnlyWithBothTitleAndAction)
{
    int calls = 0;
    const auto action = [&calls] { ++calls; };
    // An empty function counts as no action and std::nullopt as no title; each of the two cases
    // leaves out one. The temporary state lives until the end of the whole expression, so its
    // button pointer is still valid when compared.
    EXPECT_EQ(BrevaneEmptyState(QStringLiteral("tag"), QStringLiteral("No codes"), QStringLiteral("Add one."),
                                QStringLiteral("New Code"), {})
                  .actionButton(),
              nullptr);
    EXPECT_EQ(BrevaneEmptyState(QStringLiteral("tag"), QStringLiteral("No codes"), QStringLiteral("Add one."),
                                std::nullopt, action)
                  .actionButton(),
              nullptr);

    BrevaneEmptyState full(QStringLiteral("tag"), QStringLiteral("No codes"), QStringLiteral("Add one."),
                           QStringLiteral("New Code"), action);
    full.resize(400, 300);
    full.show();
    ASSERT_NE(full.actionButton(), nullptr);
    EXPECT_EQ(full.actionButton()->text(), QStringLiteral("New Code"));
    QTest::mouseClick(full.actionButton(), Qt::LeftButton);
    EXPECT_EQ(calls, 1);
}

TEST(BrevaneEmptyStateTest, LongMessageWrapsWithinItsWidth)
{
    // Eight groups of 40 letters and a space make 328 characters, far more than fit into 320
    // pixels on one line.
    BrevaneEmptyState state(QStringLiteral("tag"), QStringLiteral("Nothing yet"),
                            QString(40, u'w').append(u' ').repeated(8));
    state.resize(900, 600);
    state.show();
    // Found by its object name, so renaming the label in the component stops the test at the next
    // line.
    auto *message = state.findChild<QLabel *>(QStringLiteral("emptyStateMessage"));
    ASSERT_NE(message, nullptr);
    // The state itself is 900 wide, so this limit can only come from the message label.
    EXPECT_LE(message->width(), 320);
    EXPECT_TRUE(message->wordWrap());
}

TEST(BrevaneTextTest, FollowsTheApplicationPaletteBetweenLightAndDark)
{
    // The palette belongs to the whole application, so a test that left it changed would affect
    // the ones that run after it. Both variants start from this copy and differ only in the window
    // colour.
    const QPalette original = QApplication::palette();
    QPalette light = original;
    light.setColor(QPalette::Window, QColor(0xf4, 0xf4, 0xf4));
    QPalette dark = original;
    dark.setColor(QPalette::Window, QColor(0x1e, 0x1e, 0x22));

    QApplication::setPalette(light);
    QWidget window;
    BrevaneText &text = *new BrevaneText(QStringLiteral("Quillet"), QFont(), BrevaneColor::ink(), &window);
    // The light palette was set before the text was made, so this checks the colour picked at
    // construction; the dark half checks that an existing text follows a change.
    EXPECT_EQ(text.palette().color(QPalette::WindowText), BrevaneColor::ink().resolved(false));
    QApplication::setPalette(dark);
    QCoreApplication::processEvents(); // the change reaches widgets as a posted event
    EXPECT_EQ(text.palette().color(QPalette::WindowText), BrevaneColor::ink().resolved(true));
    QApplication::setPalette(original);
    QCoreApplication::processEvents();
}

TEST(BrevaneTextTest, TextItCutsEndsInAnEllipsisAndIsWholeInItsTooltip)
{
    const QString title = QStringLiteral("F40. Staff keep their own lists when families ring late and the handover "
                                         "is rushed");
    const QString shortTitle = QStringLiteral("F2. Trust");
    const struct
    {
        const char *how;
        std::function<void(BrevaneText &)> limit;
        int lines;
    } rows[] = {
        { "one line", [](BrevaneText &text) { text.setElideMode(Qt::ElideRight); }, 1 },
        { "two lines", [](BrevaneText &text) { text.setMaximumLineCount(2); }, 2 },
        { "three lines", [](BrevaneText &text) { text.setMaximumLineCount(3); }, 3 },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.how);
        BrevaneText text(title, BrevaneFont::serif(30, QFont::DemiBold), BrevaneColor::ink());
        // The limit comes before the measuring below, because it can change both whether the
        // height depends on the width and what that height is.
        row.limit(text);
        constexpr int width = 300;
        // A text that wraps is given the height it asks for at 300 pixels; one that does not takes
        // the height of its size hint.
        text.resize(width, text.hasHeightForWidth() ? text.heightForWidth(width) : text.sizeHint().height());
        text.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&text));

        // Cut: every line shown fits, the last ends in an ellipsis, no word is dropped before it, and the
        // tooltip has the whole title.
        EXPECT_TRUE(text.isCut());
        const QStringList lines = text.shownLines();
        EXPECT_EQ(lines.size(), row.lines);
        EXPECT_GE(text.height(), row.lines * text.fontMetrics().height());
        // Together with the line above this allows room for the expected lines and no further one.
        // With a font height of 40 and a line spacing of 42, two lines must be at least 80 and
        // under 126 high.
        EXPECT_LT(text.height(), (row.lines + 1) * text.fontMetrics().lineSpacing());
        for (const QString &line : lines)
            EXPECT_LE(text.fontMetrics().horizontalAdvance(line), width) << line.toStdString();
        // An assertion, because the next check removes exactly one character and relies on it
        // being the ellipsis.
        ASSERT_TRUE(lines.last().endsWith(QStringLiteral("\u2026")));
        EXPECT_TRUE(title.startsWith(lines.join(u' ').chopped(1).trimmed())) << lines.join(u'|').toStdString();
        EXPECT_EQ(QuilletTest::toolTipAt(&text, text.rect().center()), title);

        // Whole: shown as it is, with no tooltip of its own.
        text.setText(shortTitle);
        // The widget keeps its size, so the cut has to be worked out anew for the new text; a
        // result kept from the long title would fail here and in the tooltip below.
        EXPECT_FALSE(text.isCut());
        EXPECT_EQ(text.shownLines().join(u' '), shortTitle);
        EXPECT_EQ(QuilletTest::toolTipAt(&text, text.rect().center()), QString());
    }

    // A title that looks like markup is whole in its tooltip as it was written.
    BrevaneText marked(QStringLiteral("<b>Trust</b> ") + title, BrevaneFont::serif(30), BrevaneColor::ink());
    marked.setMaximumLineCount(2);
    marked.resize(300, marked.heightForWidth(300));
    marked.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&marked));
    QTextDocument shown;
    // Reading the tooltip as HTML shows what a user would see. Had the tags not been escaped, they
    // would become formatting and the text would start with "Trust" instead of "<b>Trust</b>".
    shown.setHtml(QuilletTest::toolTipAt(&marked, marked.rect().center()));
    EXPECT_EQ(shown.toPlainText(), marked.text());
}

TEST(BrevaneAlertTest, AnAlertIsWideEnoughForItsTitleEvenWhenItsMessageComesLater)
{
    const QString title = QStringLiteral("Stop the Export?");
    const QString message = QStringLiteral("\u201cInterview 0001.docx\u201d is still being written. Closing the "
                                           "project now stops the export and the file is not saved.");
    const struct
    {
        const char *how;
        std::function<QMessageBox *()> make;
    } rows[] = {
        { "an error", [&] { return BrevaneAlert::error(nullptr, title, message); } },
        { "a question whose message follows what it asks about",
          [&] {
              QPushButton *stop = nullptr;
              // Built with no message and no button text, and handed both before it is shown. A
              // width worked out only from what the factory received would not take them into
              // account. The button comes back through the last argument.
              QMessageBox *box = BrevaneAlert::confirmDestructive(nullptr, title, QString(), QString(), &stop);
              box->setInformativeText(message);
              stop->setText(QStringLiteral("Stop Export"));
              return box;
          } },
    };
    // Measured in the font registered for the MDI title bar class, or the application's default
    // font when there is none, over the title, a dash and the display name.
    const int titleBar
        = QFontMetrics(QApplication::font("QMdiSubWindowTitleBar"))
              .horizontalAdvance(title + QStringLiteral(" \u2014 ") + QApplication::applicationDisplayName());
    for (const auto &row : rows) {
        SCOPED_TRACE(row.how);
        // Becomes null by itself if the box is deleted, so it never dangles after the close below.
        QPointer<QMessageBox> box = row.make();
        box->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
        // The title bar holds the title and the application's name, the window's buttons and its icon.
        EXPECT_GE(box->width(), titleBar + 100);
        box->close();
        // A box that deletes itself on closing does so with deleteLater(), which waits for an
        // event loop. Sending those events by hand clears the box away before the next row makes
        // its own.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST(BrevaneSymbolTest, EverySymbolTheComponentsUseIsInTheSet)
{
    for (const char *name :
         { "lock.shield", "doc.text.magnifyingglass", "waveform", "text.bubble", "tag", "arrow.right",
           "xmark.circle.fill", "checkmark.circle.fill", "exclamationmark.triangle.fill", "checkmark" }) {
        EXPECT_TRUE(BrevaneSymbol::exists(QString::fromLatin1(name))) << name;
        const QImage image = BrevaneSymbol::pixmap(QString::fromLatin1(name), 24, Qt::red).toImage();
        // A name can be in the set and still give a blank picture, so one pixel that is not fully
        // transparent is looked for, and the search stops at the first.
        bool anyInk = false;
        for (int y = 0; y < image.height() && !anyInk; ++y)
            for (int x = 0; x < image.width() && !anyInk; ++x)
                anyInk = qAlpha(image.pixel(x, y)) > 0;
        EXPECT_TRUE(anyInk) << name;
    }
}

} // namespace
