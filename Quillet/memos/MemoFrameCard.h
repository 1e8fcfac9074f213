#pragma once

#include <BrevaneModel/StudyFrame.h>

#include <QWidget>

class BrevaneText;
class QVBoxLayout;
class QWidget;

// The study's frame kept in view while a memo is written: its question, boundary and working lens, with the
// sentence that says what a memo does with them. Hidden, taking no space, while the frame is empty.
class MemoFrameCard : public QWidget
{
    Q_OBJECT

public:
    explicit MemoFrameCard(QWidget *parent = nullptr);

    void setFrame(const StudyFrame &frame);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    BrevaneText *m_question;
    QWidget *m_boundary;
    BrevaneText *m_boundaryText;
    QWidget *m_lens;
    BrevaneText *m_lensText;
    QWidget *m_details;
};
