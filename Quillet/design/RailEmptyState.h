#pragma once

#include "design/PaperSurface.h"

#include <QWidget>

#include <functional>

class BrevaneButton;

// The empty state of a narrow rail: badge, title, message and one action, all wrapping to the rail's width
// (the full-pane empty state keeps its message at a fixed width that a rail cannot give).
class RailEmptyState : public PaperSurface<QWidget>
{
    Q_OBJECT

public:
    RailEmptyState(const QString &symbol, const QString &title, const QString &message, const QString &actionTitle,
                   std::function<void()> action, QWidget *parent = nullptr);

    BrevaneButton *actionButton() const { return m_action; }

private:
    BrevaneButton *m_action;
};
