#pragma once

#include "EditorViewSupport.h"

#include <BrevaneModel/Code.h>

#include <QList>

class FlowLayout;

// The keyboard legend over the transcript: how to code, then "1 = Trust" for each digit's code, wrapping onto a
// second row rather than running off a narrow window.
class TranscriptCodingLegend : public EditorViewSupport::BarWidget
{
public:
    explicit TranscriptCodingLegend(QWidget *parent);

    // The codebook in keyboard order.
    void refresh(const QList<Code> &codes);

private:
    FlowLayout *m_legendChips = nullptr;
};
