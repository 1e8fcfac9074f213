/*
 * Builds a fixed-width, window-modal sheet that lists the editor's shortcuts and gestures as
 * titled cards of key and action rows. sections() supplies the rows and needs no instance; the
 * constructor calls it once, measures the key texts to size one shared column, then makes a card
 * for each section. The table describes shortcuts and binds none, so a binding changed in the
 * editor has to be changed here as well. Texts are looked up while the sheet is being built, so an
 * open sheet keeps the language it started with.
 */
#include "TranscriptShortcutReferenceSheet.h"

#include "SheetGeometry.h"

#include "design/BrevaneColor.h"
#include "design/BrevaneEyebrow.h"
#include "design/BrevaneFont.h"
#include "design/BrevaneSymbolView.h"
#include "design/BrevaneText.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Free functions have no tr(), so the lookup names the class as its context by hand. The string
// must stay equal to the context the translations are stored under; when nothing is found, Qt
// returns the source text.
QString translated(const char *text)
{
    return QCoreApplication::translate("TranscriptShortcutReferenceSheet", text);
}

// NativeText gives the platform's own spelling of the keys, such as "Ctrl+F", where PortableText
// would read the same on every system.
QString keys(QKeySequence sequence)
{
    return sequence.toString(QKeySequence::NativeText);
}

} // namespace

QList<ShortcutSection> TranscriptShortcutReferenceSheet::sections()
{
    // A modifier alone is cut out of a full sequence: "Shift+Up" split at '+' and limited to part
    // 0 leaves "Shift". This relies on the keys being joined with '+'; a text without one comes
    // back whole.
    const QString shift = keys(QKeySequence(Qt::SHIFT | Qt::Key_Up)).section(QLatin1Char('+'), 0, 0);
    const QString ctrl = keys(QKeySequence(Qt::CTRL | Qt::Key_A)).section(QLatin1Char('+'), 0, 0);
    // Sections and rows appear on screen in the order given here. Values are put in after
    // translation, so a translator may move the %1. One arg() fills every place that has the same
    // number: "%1-click / %1+↑↓" becomes "Shift-click / Shift+↑↓".
    return {
        { translated("Navigate"),
          { { QStringLiteral("\u2191 / \u2193"), translated("Move the active transcript line") },
            { translated("%1-click / %1+\u2191\u2193").arg(shift), translated("Select a passage of several lines") },
            { translated("%1-click").arg(ctrl), translated("Add or remove one line from the selection") },
            { keys(QKeySequence(Qt::CTRL | Qt::Key_A)), translated("Select every visible line") },
            { keys(QKeySequence(Qt::CTRL | Qt::Key_F)), translated("Search within the transcript") },
            { keys(QKeySequence(Qt::CTRL | Qt::Key_G)) + QStringLiteral(" / ")
                  + keys(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G)),
              translated("Jump to next / previous search match") },
            { keys(QKeySequence(Qt::Key_Escape)),
              translated("Close the search bar, or collapse a passage selection") } } },
        { translated("Code faster"),
          { { QStringLiteral("1\u20139"),
              translated("Toggle the matching code on the selected line or passage (numbers follow Codebook creation "
                         "order)") },
            { translated("C or %1").arg(keys(QKeySequence(Qt::CTRL | Qt::Key_K))),
              translated("Quick Code: find any code by typing, or create one; Return applies, %1 applies and moves "
                         "to the next line")
                  .arg(keys(QKeySequence(Qt::CTRL | Qt::Key_Return))) },
            { keys(QKeySequence(Qt::CTRL | Qt::Key_Z)),
              translated("Undo the latest coding or transcript-structure edit") },
            { keys(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)), translated("Redo the latest undone edit") },
            { translated("Double-click a code"), translated("Edit its name, definition, color, or parent") } } },
        { translated("Review audio"),
          { { translated("Click timecode"), translated("Play from that exact segment") },
            { translated("Follow Playback"), translated("Auto-scroll and highlight the playing segment") },
            { translated("Filter by Speaker"), translated("Focus the transcript on one participant") } } },
    };
}

// The header stays fixed at the top, while the cards go into a scroll area below it. Widgets get a
// parent as they are made, so the dialog deletes them with itself.
TranscriptShortcutReferenceSheet::TranscriptShortcutReferenceSheet(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("shortcutReferenceSheet"));
    setWindowTitle(translated("Transcript Shortcuts"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(560);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 32, 32, 32);
    layout->setSpacing(20);

    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(new BrevaneSymbolView(QStringLiteral("keyboard"), 22, BrevaneColor::accent(), this), 0,
                      Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(4);
    titles->addWidget(new BrevaneText(translated("Transcript Shortcuts"), BrevaneFont::serif(22, QFont::DemiBold),
                                      BrevaneColor::ink(), this));
    auto *intro = new BrevaneText(translated("Quillet is fastest when you keep one hand on the keyboard: move through "
                                             "lines, Shift-select a passage, code with 1\u20139, and undo safely."),
                                  BrevaneFont::system(13), BrevaneColor::inkSoft(), this);
    intro->setWordWrap(true);
    titles->addWidget(intro);
    header->addLayout(titles, 1);
    layout->addLayout(header);

    // The three sections scroll on a screen too short for the whole table.
    auto *body = new QScrollArea(this);
    body->setObjectName(QStringLiteral("shortcutBody"));
    body->setFrameShape(QFrame::NoFrame);
    // The content follows the width of the viewport. With the horizontal bar switched off, this is
    // what makes long action texts wrap instead of running out of sight.
    body->setWidgetResizable(true);
    body->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(body);
    content->setAutoFillBackground(false);
    // Neither the viewport nor the content paints a background, so the sheet's own surface shows
    // between the cards.
    body->viewport()->setAutoFillBackground(false);
    auto *sectionsLayout = new QVBoxLayout(content);
    sectionsLayout->setContentsMargins(0, 0, 0, 0);
    sectionsLayout->setSpacing(20);

    QFont mono = BrevaneFont::system(12, QFont::DemiBold);
    // Only the family is replaced; size and weight stay those of the system font set just above.
    mono.setFamily(QStringLiteral("DejaVu Sans Mono"));
    // The keys column fits its longest entry (key names are spelled out on this desktop), and never less than 120.
    const QList<ShortcutSection> table = sections();
    // Widths are measured over all sections before the first card is built, so the action texts
    // line up from card to card. The 4 pixels are slack: a longest entry of 150 gives a column of
    // 154, while one of 90 gives 94 and leaves the column at 120.
    int keysWidth = 120;
    for (const ShortcutSection &section : table) {
        for (const ShortcutRow &row : section.rows)
            keysWidth = std::max(keysWidth, QFontMetrics(mono).horizontalAdvance(row.keys) + 4);
    }
    for (const ShortcutSection &section : table) {
        auto *block = new QVBoxLayout;
        block->setSpacing(8);
        block->addWidget(new BrevaneEyebrow(section.title, content));
        auto *card = new QFrame(content);
        // The style sheet selects by this name, which keeps the background and rounded corners off
        // the labels inside the card. Each card carries the same name.
        card->setObjectName(QStringLiteral("shortcutCard"));
        card->setStyleSheet(QStringLiteral("#shortcutCard { background: %1; border-radius: 10px; }")
                                .arg(BrevaneColor::paperRaised().current().name()));
        auto *rows = new QVBoxLayout(card);
        rows->setContentsMargins(12, 4, 12, 4);
        rows->setSpacing(0);
        for (qsizetype index = 0; index < section.rows.size(); ++index) {
            const ShortcutRow &row = section.rows[index];
            auto *line = new QHBoxLayout;
            line->setContentsMargins(0, 7, 0, 7);
            line->setSpacing(12);
            auto *keyLabel = new QLabel(row.keys, card);
            // Plain text is set explicitly because a QLabel otherwise guesses, and could read a
            // text that looks like markup as rich text.
            keyLabel->setTextFormat(Qt::PlainText);
            keyLabel->setObjectName(QStringLiteral("shortcutKeys"));
            keyLabel->setFont(mono);
            keyLabel->setFixedWidth(keysWidth);
            QPalette colours = keyLabel->palette();
            colours.setColor(QPalette::WindowText, BrevaneColor::accent().current());
            keyLabel->setPalette(colours);
            auto *action = new QLabel(row.action, card);
            action->setTextFormat(Qt::PlainText);
            action->setWordWrap(true);
            action->setFont(BrevaneFont::system(13));
            // Top alignment keeps the keys level with the first line of an action that wraps.
            line->addWidget(keyLabel, 0, Qt::AlignTop);
            line->addWidget(action, 1);
            rows->addLayout(line);
            // Dividers go between rows only: a section of three rows gets two, and the last row
            // ends at the card's edge.
            if (index + 1 < section.rows.size()) {
                auto *divider = new QFrame(card);
                divider->setObjectName(QStringLiteral("shortcutDivider"));
                divider->setFrameShape(QFrame::HLine);
                divider->setStyleSheet(QStringLiteral("color: %1;").arg(BrevaneColor::paperLine().current().name()));
                rows->addWidget(divider);
            }
        }
        block->addWidget(card);
        sectionsLayout->addLayout(block);
    }
    // The scroll area takes ownership of the content here. It is handed over after its layout has
    // been set and filled, as QScrollArea expects.
    body->setWidget(content);
    layout->addWidget(body);
    // Comes last, when the scroll area already holds every card.
    SheetGeometry::fitToScreen(this, body);
}
