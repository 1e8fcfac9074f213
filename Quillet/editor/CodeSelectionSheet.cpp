#include "CodeSelectionSheet.h"

#include "FlowLayout.h"

#include "design/BrevaneButton.h"
#include "design/BrevaneColor.h"
#include "design/BrevaneFont.h"
#include "design/BrevaneGhostButtonStyle.h"
#include "design/BrevaneHexColor.h"
#include "design/BrevaneText.h"

#include <QCoreApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

QString translated(const char *text)
{
    return QCoreApplication::translate("CodeSelectionSheet", text);
}

QPixmap dot(const QColor &colour)
{
    QPixmap pixmap(8, 8);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(0, 0, 8, 8);
    return pixmap;
}

// A word as plain text on a small rounded plate; the chosen words take the accent.
QString wordStyle()
{
    return QStringLiteral("QPushButton { border: none; border-radius: 4px; padding: 2px 4px; min-width: 0; color: %1; }"
                          "QPushButton:checked { background: %2; color: %3; }"
                          "QPushButton:disabled { color: %4; }"
                          "QPushButton:focus { outline: 1px solid %2; }")
        .arg(BrevaneColor::ink().current().name(), BrevaneColor::accent().current().name(),
             BrevaneColor::paper().current().name(), BrevaneColor::inkFaint().current().name());
}

} // namespace

CodeSelectionSheet::CodeSelectionSheet(const Segment &line, const QList<Code> &codebook, Assign onAssign,
                                       QWidget *parent)
    : QDialog(parent)
    , m_words(TranscriptLineText::words(line.text))
    , m_codebook(codebook)
    , m_onAssign(std::move(onAssign))
{
    setObjectName(QStringLiteral("codeSelectionSheet"));
    setWindowTitle(translated("Code a Selection"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(420);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);
    layout->addWidget(new BrevaneText(translated("Code a Selection"), BrevaneFont::system(15, QFont::DemiBold),
                                      BrevaneColor::ink(), this));
    auto *instructions = new BrevaneText(translated("Click the first word of the phrase, then the last word. Clicking "
                                                    "again starts a new selection."),
                                         BrevaneFont::system(12), BrevaneColor::inkSoft(), this);
    instructions->setWordWrap(true);
    layout->addWidget(instructions);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setMinimumHeight(80);
    scroll->setMaximumHeight(220);
    auto *wordsHost = new QWidget(scroll);
    auto *flow = new FlowLayout(4, wordsHost);
    flow->setContentsMargins(8, 8, 8, 8);
    for (qsizetype index = 0; index < m_words.size(); ++index) {
        auto *button = new QPushButton(m_words[index].text, wordsHost);
        button->setFlat(true);
        button->setCheckable(true);
        button->setFont(BrevaneFont::system(12));
        button->setStyleSheet(wordStyle());
        connect(button, &QPushButton::clicked, this, [this, index] { clickWord(index); });
        flow->addWidget(button);
        m_wordButtons.append(button);
    }
    scroll->setWidget(wordsHost);
    layout->addWidget(scroll);

    m_preview = new QWidget(this);
    auto *previewLayout = new QVBoxLayout(m_preview);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    previewLayout->setSpacing(4);
    previewLayout->addWidget(new BrevaneText(translated("Selected phrase"), BrevaneFont::system(10, QFont::DemiBold),
                                             BrevaneColor::inkFaint(), m_preview));
    m_phrase = new QLabel(m_preview);
    m_phrase->setObjectName(QStringLiteral("selectedPhrase"));
    m_phrase->setTextFormat(Qt::PlainText);
    m_phrase->setWordWrap(true);
    m_phrase->setFont(BrevaneFont::system(12));
    previewLayout->addWidget(m_phrase);
    layout->addWidget(m_preview);

    layout->addWidget(new BrevaneText(translated("Choose a code to apply"), BrevaneFont::system(12, QFont::DemiBold),
                                      BrevaneColor::ink(), this));
    auto *codeScroll = new QScrollArea(this);
    codeScroll->setWidgetResizable(true);
    codeScroll->setMaximumHeight(160);
    codeScroll->setFrameShape(QFrame::NoFrame);
    m_codeList = new QWidget(codeScroll);
    auto *codes = new QVBoxLayout(m_codeList);
    codes->setContentsMargins(0, 0, 0, 0);
    codes->setSpacing(2);
    for (const Code &code : m_codebook) {
        auto *button = new QPushButton(QIcon(dot(brevaneHexColor(code.colorHex))), code.name, m_codeList);
        button->setFlat(true);
        button->setFont(BrevaneFont::system(12));
        button->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 3px 0; }"));
        connect(button, &QPushButton::clicked, this, [this, code] {
            const std::optional<TranscriptLineText::Phrase> chosen = phrase();
            if (!chosen)
                return;
            accept();
            m_onAssign(chosen->start, chosen->end, code);
        });
        codes->addWidget(button);
        m_codeButtons.append(button);
    }
    codes->addStretch(1);
    codeScroll->setWidget(m_codeList);
    layout->addWidget(codeScroll);

    auto *footer = new QHBoxLayout;
    footer->addStretch(1);
    auto *cancel = new BrevaneButton(translated("Cancel"), BrevaneGhostButtonStyle(), this);
    connect(cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    footer->addWidget(cancel);
    layout->addLayout(footer);
    refresh();
}

void CodeSelectionSheet::clickWord(qsizetype index)
{
    if (index < 0 || index >= m_words.size())
        return;
    if (!m_anchor || m_anchor != m_end || index == *m_anchor) {
        m_anchor = index;
        m_end = index;
    } else {
        m_end = index;
    }
    refresh();
}

std::optional<TranscriptLineText::Phrase> CodeSelectionSheet::phrase() const
{
    if (!m_anchor || !m_end)
        return std::nullopt;
    return TranscriptLineText::phrase(m_words, *m_anchor, *m_end);
}

void CodeSelectionSheet::refresh()
{
    const std::optional<TranscriptLineText::Phrase> chosen = phrase();
    for (qsizetype index = 0; index < m_wordButtons.size(); ++index) {
        const bool inside = chosen && index >= std::min(*m_anchor, *m_end) && index <= std::max(*m_anchor, *m_end);
        m_wordButtons[index]->setChecked(inside);
    }
    m_preview->setVisible(chosen.has_value());
    if (chosen)
        m_phrase->setText(QStringLiteral("\u201C") + chosen->text + QStringLiteral("\u201D"));
    m_codeList->setEnabled(chosen.has_value());
    m_codeList->setToolTip(chosen ? QString() : translated("Pick a phrase above first"));
    auto *opacity = new QGraphicsOpacityEffect(m_codeList);
    opacity->setOpacity(chosen ? 1.0 : 0.4);
    m_codeList->setGraphicsEffect(opacity);
}
