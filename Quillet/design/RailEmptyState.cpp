/*
 * Stacks a badge, two texts and a button in one column, built once in the constructor, over the
 * background its paper base paints.
 */
#include "RailEmptyState.h"

#include "BrevaneAccentButtonStyle.h"
#include "BrevaneBadge.h"
#include "BrevaneButton.h"
#include "BrevaneColor.h"
#include "BrevaneFont.h"
#include "BrevaneText.h"

#include <QVBoxLayout>

RailEmptyState::RailEmptyState(const QString &symbol, const QString &title, const QString &message,
                               const QString &actionTitle, std::function<void()> action, QWidget *parent)
    : PaperSurface(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 24, 20, 24);
    layout->setSpacing(10);
    // This stretch and the equal one at the end share the spare height, which keeps the column
    // vertically centred.
    layout->addStretch(1);
    layout->addWidget(new BrevaneBadge(symbol, 56, 22, this), 0, Qt::AlignHCenter);
    auto *titleText = new BrevaneText(title, BrevaneFont::serif(16, QFont::DemiBold), BrevaneColor::ink(), this);
    titleText->setObjectName(QStringLiteral("emptyStateTitle"));
    // Wrapping lets a long title grow in height instead of forcing the rail wider; the message
    // does the same.
    titleText->setWordWrap(true);
    titleText->setAlignment(Qt::AlignHCenter);
    layout->addWidget(titleText);
    auto *messageText = new BrevaneText(message, BrevaneFont::system(12), BrevaneColor::inkSoft(), this);
    messageText->setObjectName(QStringLiteral("emptyStateMessage"));
    messageText->setWordWrap(true);
    messageText->setAlignment(Qt::AlignHCenter);
    layout->addWidget(messageText);
    m_action = new BrevaneButton(actionTitle, BrevaneAccentButtonStyle(), this);
    // Calling an empty std::function throws, so without an action the button does nothing.
    connect(m_action, &BrevaneButton::clicked, this, [action = std::move(action)] {
        if (action)
            action();
    });
    layout->addWidget(m_action, 0, Qt::AlignHCenter);
    layout->addStretch(1);
}
