#pragma once

#include "PaperSurface.h"

#include <QWidget>

#include <functional>
#include <optional>

class BrevaneButton;

// What a screen shows instead of its content when there is nothing to show: a badge, a title, a message
// and, when both a title and an action are given, one accent button.
class BrevaneEmptyState : public PaperSurface<QWidget>
{
    Q_OBJECT

public:
    BrevaneEmptyState(const QString &icon, const QString &title, const QString &message,
                      std::optional<QString> actionTitle = std::nullopt, std::function<void()> action = {},
                      QWidget *parent = nullptr);

    // The action button; absent unless both an action title and an action were given.
    BrevaneButton *actionButton() const { return m_actionButton; }

private:
    std::function<void()> m_action;
    BrevaneButton *m_actionButton = nullptr;
};
