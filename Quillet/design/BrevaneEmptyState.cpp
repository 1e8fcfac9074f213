/*
 * Builds a centred column of badge, title and message, with a button below when there is something
 * to do. Everything is put together in the constructor; afterwards the only thing left to happen
 * is a click, which runs the stored action.
 */
#include "BrevaneEmptyState.h"

#include "BrevaneAccentButtonStyle.h"
#include "BrevaneBadge.h"
#include "BrevaneButton.h"
#include "BrevaneColor.h"
#include "BrevaneFont.h"
#include "BrevaneText.h"

#include <QFontMetricsF>

#include <QVBoxLayout>
#include <cmath>

BrevaneEmptyState::BrevaneEmptyState(const QString &icon, const QString &title, const QString &message,
                                     std::optional<QString> actionTitle, std::function<void()> action, QWidget *parent)
    : PaperSurface(parent)
    , m_action(std::move(action))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(32, 32, 32, 32);
    // Equal stretches above and below keep the column in the middle of whatever height there is.
    outer->addStretch(1);

    auto *stack = new QVBoxLayout;
    stack->setSpacing(12);
    stack->addWidget(new BrevaneBadge(icon, 64, 24, this), 0, Qt::AlignHCenter);

    // A layout of its own, so title and message sit 4 apart while the rest of the column keeps 12.
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto *titleText = new BrevaneText(title, BrevaneFont::serif(17, QFont::DemiBold), BrevaneColor::ink(), this);
    titleText->setObjectName(QStringLiteral("emptyStateTitle"));
    titleText->setAlignment(Qt::AlignHCenter);
    texts->addWidget(titleText, 0, Qt::AlignHCenter);
    auto *messageText = new BrevaneText(message, BrevaneFont::system(13), BrevaneColor::inkSoft(), this);
    messageText->setObjectName(QStringLiteral("emptyStateMessage"));
    messageText->setAlignment(Qt::AlignHCenter);
    messageText->setWordWrap(true);
    // At most 320 wide: a longer message wraps onto centred lines instead of widening the panel.
    const int naturalWidth = int(std::ceil(QFontMetricsF(messageText->font()).horizontalAdvance(message))) + 2;
    // A text 200.3 wide gets 203 and stays on one line; one of 500 gets 320 and wraps.
    messageText->setFixedWidth(qMin(320, naturalWidth));
    // Must follow the fixed width, which it reads back to find how tall the wrapped lines are.
    messageText->setMinimumHeight(messageText->heightForWidth(messageText->width()));
    texts->addWidget(messageText, 0, Qt::AlignHCenter);
    stack->addLayout(texts);

    // A button needs both a title and an action; with only one of them none is made, so a click
    // always has something to call.
    if (actionTitle && m_action) {
        stack->addSpacing(4);
        m_actionButton = new BrevaneButton(*actionTitle, BrevaneAccentButtonStyle(), this);
        connect(m_actionButton, &BrevaneButton::clicked, this, [this] { m_action(); });
        stack->addWidget(m_actionButton, 0, Qt::AlignHCenter);
    }
    outer->addLayout(stack);
    outer->addStretch(1);
}
