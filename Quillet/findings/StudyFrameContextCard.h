#pragma once

#include "StudyFrameContextPurpose.h"

#include <BrevaneModel/StudyFrame.h>

#include <QWidget>

class BrevaneText;

// The study frame kept in view while a claim or a memo is written: the question, a guiding sentence for the
// purpose, and the boundary and working lens side by side. A frame with nothing in it hides the card entirely.
class StudyFrameContextCard : public QWidget
{
    Q_OBJECT

public:
    StudyFrameContextCard(StudyFrameContextPurpose purpose, QWidget *parent = nullptr);

    void setFrame(const StudyFrame &frame);
    static QString guidance(StudyFrameContextPurpose purpose);
    BrevaneText *questionLabel() const { return m_question; }
    BrevaneText *boundaryLabel() const { return m_boundary; }
    BrevaneText *lensLabel() const { return m_lens; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    BrevaneText *m_question;
    QWidget *m_details;
    QWidget *m_boundaryColumn;
    QWidget *m_lensColumn;
    BrevaneText *m_boundary;
    BrevaneText *m_lens;
};
