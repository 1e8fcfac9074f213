/*
 * Shows the words of one line as checkable buttons and turns the picked word into a text offset
 * for the onSplit callback; the sheet itself changes no segment. The choice lives in
 * m_splitWordIndex alone: pickWord() sets it, splitOffset() derives the offset from it, and
 * refresh() brings the buttons, the preview and the Split button in step. A mouse click on Split
 * and the Return key end in the same click handler.
 */
#include "SplitSegmentSheet.h"

#include "FlowLayout.h"

#include "design/BrevaneButton.h"
#include "design/BrevaneColor.h"
#include "design/BrevaneFont.h"
#include "design/BrevaneGhostButtonStyle.h"
#include "design/BrevanePrimaryButtonStyle.h"
#include "design/BrevaneText.h"
#include "design/MenuText.h"
#include "design/PlainToolTip.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

QString translated(const char *text)
{
    return QCoreApplication::translate("SplitSegmentSheet", text);
}

QLabel *plainLabel(const QString &text, QWidget *parent)
{
    // Plain text keeps words that look like markup, such as "<b>", visible as typed; a QLabel
    // would otherwise detect rich text by itself.
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(BrevaneFont::system(12));
    return label;
}

// Puts a numbered badge beside a label made by the caller. Adding the label to the row's layout
// makes the row its parent, whatever parent it had before.
QWidget *previewRow(const QString &number, QLabel *text, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto *badge = new QLabel(number, row);
    // The style's 8 pixel radius is half of this 16 pixel side, which makes the badge a circle;
    // change both together.
    badge->setFixedSize(16, 16);
    badge->setAlignment(Qt::AlignCenter);
    badge->setFont(BrevaneFont::system(10, QFont::Bold));
    badge->setStyleSheet(QStringLiteral("QLabel { color: white; background: %1; border-radius: 8px; }")
                             .arg(BrevaneColor::accent().current().name()));
    layout->addWidget(badge, 0, Qt::AlignTop);
    layout->addWidget(text, 1);
    return row;
}

// A word as plain text on a small rounded plate; the chosen words take the accent.
QString wordStyle()
{
    // The colours are read when the string is built, so a button keeps them until its style sheet
    // is set again.
    return QStringLiteral("QPushButton { border: none; border-radius: 4px; padding: 2px 4px; min-width: 0; color: %1; }"
                          "QPushButton:checked { background: %2; color: %3; }"
                          "QPushButton:disabled { color: %4; }"
                          "QPushButton:focus { outline: 1px solid %2; }")
        .arg(BrevaneColor::ink().current().name(), BrevaneColor::accent().current().name(),
             BrevaneColor::paper().current().name(), BrevaneColor::inkFaint().current().name());
}

} // namespace

// The words are cut once from the text the line has when the sheet opens, so the offset handed out
// refers to that text.
SplitSegmentSheet::SplitSegmentSheet(const Segment &line, bool hasCodes, std::function<void(qint64)> onSplit,
                                     QWidget *parent)
    : QDialog(parent)
    , m_line(line)
    , m_words(TranscriptLineText::words(line.text))
    , m_onSplit(std::move(onSplit))
{
    setObjectName(QStringLiteral("splitSegmentSheet"));
    setWindowTitle(translated("Split Segment"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(480);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);
    layout->addWidget(new BrevaneText(translated("Split Segment"), BrevaneFont::system(15, QFont::DemiBold),
                                      BrevaneColor::ink(), this));
    auto *instruction = new BrevaneText(translated("Click the word that should start the new segment. Word-level "
                                                   "timestamps decide the audio boundary."),
                                        BrevaneFont::system(12), BrevaneColor::inkSoft(), this);
    instruction->setWordWrap(true);
    layout->addWidget(instruction);

    auto *scroll = new QScrollArea(this);
    // Lets the host follow the viewport's width, so that the flow layout can wrap the words inside
    // it.
    scroll->setWidgetResizable(true);
    scroll->setMinimumHeight(120);
    scroll->setMaximumHeight(260);
    auto *wordsHost = new QWidget(scroll);
    auto *flow = new FlowLayout(4, wordsHost);
    flow->setContentsMargins(8, 8, 8, 8);
    for (qsizetype index = 0; index < m_words.size(); ++index) {
        auto *button = new QPushButton(menuText(m_words[index].text), wordsHost);
        button->setFlat(true);
        button->setFont(BrevaneFont::system(12));
        button->setStyleSheet(wordStyle());
        button->setCheckable(true);
        // A split before word 0 would leave the first half empty, so that word can't be picked;
        // pickWord() refuses it as well.
        if (index == 0) {
            button->setEnabled(false);
            button->setToolTip(translated("The first word can't start the second half"));
        } else {
            button->setToolTip(plainToolTip(translated("Split before \u201C%1\u201D").arg(m_words[index].text)));
        }
        // A click toggles a checkable button by itself. Clicking the chosen word again would
        // uncheck it, but pickWord() runs refresh(), which checks it once more. refresh() can't
        // loop back here, because setChecked() doesn't emit clicked.
        connect(button, &QPushButton::clicked, this, [this, index] { pickWord(index); });
        flow->addWidget(button);
        m_wordButtons.append(button);
    }
    scroll->setWidget(wordsHost);
    layout->addWidget(scroll);

    m_preview = new QWidget(this);
    auto *previewLayout = new QVBoxLayout(m_preview);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    previewLayout->setSpacing(4);
    m_firstPart = plainLabel(QString(), m_preview);
    m_secondPart = plainLabel(QString(), m_preview);
    previewLayout->addWidget(previewRow(QStringLiteral("1"), m_firstPart, m_preview));
    previewLayout->addWidget(previewRow(QStringLiteral("2"), m_secondPart, m_preview));
    layout->addWidget(m_preview);

    if (hasCodes) {
        auto *warning = new BrevaneText(
            translated("This segment's codes stay with the first half \u2014 re-code the second half if needed."),
            BrevaneFont::system(11), BrevaneColor::inkSoft(), this);
        warning->setObjectName(QStringLiteral("codesWarning"));
        warning->setWordWrap(true);
        layout->addWidget(warning);
    }

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new BrevaneButton(translated("Cancel"), BrevaneGhostButtonStyle(), this);
    connect(cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    auto *split = new BrevaneButton(translated("Split"), BrevanePrimaryButtonStyle(), this);
    split->setObjectName(QStringLiteral("splitButton"));
    m_splitButton = split;
    connect(split, &QAbstractButton::clicked, this, [this] {
        // The offset is taken first and the sheet accepted before the callback runs, so the sheet
        // is already closed when the editor acts on the split.
        const std::optional<qint64> offset = splitOffset();
        if (!offset)
            return;
        accept();
        m_onSplit(*offset);
    });
    buttons->addWidget(split);
    layout->addLayout(buttons);
    // Comes last because it touches the word buttons, the preview and the Split button, which must
    // all exist. With nothing picked yet it hides the preview and disables Split.
    refresh();
}

std::optional<qint64> SplitSegmentSheet::splitOffset() const
{
    // Empty while no word is picked, and also when TranscriptLineText finds no offset for the
    // picked one; Split stays disabled in both cases.
    return m_splitWordIndex ? TranscriptLineText::splitOffset(m_words, *m_splitWordIndex) : std::nullopt;
}

void SplitSegmentSheet::pickWord(qsizetype index)
{
    // Of five words, indexes 1 to 4 are accepted. Any other index leaves the earlier choice as it
    // was.
    if (index <= 0 || index >= m_words.size())
        return;
    m_splitWordIndex = index;
    refresh();
}

void SplitSegmentSheet::refresh()
{
    for (qsizetype index = 0; index < m_wordButtons.size(); ++index) {
        // An empty optional never equals an index, so no button is checked before the first pick.
        const bool chosen = m_splitWordIndex == index;
        m_wordButtons[index]->setChecked(chosen);
        // The caption is rebuilt from m_words each time, which takes the scissors off the word
        // chosen before.
        m_wordButtons[index]->setText(chosen ? QStringLiteral("\u2702 ") + m_words[index].text : m_words[index].text);
    }
    const bool ready = splitOffset().has_value();
    m_preview->setVisible(ready);
    m_splitButton->setEnabled(ready);
    // Past this point m_splitWordIndex is known to hold a value, which the loop below relies on.
    if (!ready)
        return;
    // The chosen word opens the second part: for "so we went home" with index 2, the parts are "so
    // we" and "went home". The preview joins words with single spaces, so its spacing can differ
    // from the line's own.
    QStringList first;
    QStringList second;
    for (qsizetype index = 0; index < m_words.size(); ++index)
        (index < *m_splitWordIndex ? first : second).append(m_words[index].text);
    m_firstPart->setText(first.join(QLatin1Char(' ')));
    m_secondPart->setText(second.join(QLatin1Char(' ')));
}

void SplitSegmentSheet::keyPressEvent(QKeyEvent *event)
{
    // Return splits only while a word is chosen; Escape cancels through the dialog.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (m_splitButton->isEnabled())
            m_splitButton->click();
        // The key is used up even while Split is disabled; passed on, QDialog could press one of
        // its auto-default buttons instead.
        return;
    }
    QDialog::keyPressEvent(event);
}
