#pragma once

#include "MemoCase.h"

#include <QAbstractButton>

#include <functional>

// One interview a memo can be linked to: a capsule with a check mark when linked. Clicking toggles the link; its
// context menu opens the interview.
class MemoCaseChip : public QAbstractButton
{
    Q_OBJECT

public:
    MemoCaseChip(const MemoCase &memoCase, std::function<void()> onOpenInterview, QWidget *parent = nullptr);

    const MemoCase &memoCase() const { return m_case; }
    bool isLinked() const { return m_isLinked; }
    void setLinked(bool isLinked);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    MemoCase m_case;
    std::function<void()> m_onOpenInterview;
    bool m_isLinked = false;
};
