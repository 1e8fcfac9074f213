#pragma once

#include "MemoCase.h"

#include <QAbstractButton>

#include <functional>

// One interview a memo can be linked to: a capsule with a check mark when linked. Clicking toggles the link; its
// context menu opens the interview. Its tooltip names the recording, after the whole case name when the chip cut it.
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
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    QRect textRect() const;

    MemoCase m_case;
    std::function<void()> m_onOpenInterview;
    bool m_isLinked = false;
};
