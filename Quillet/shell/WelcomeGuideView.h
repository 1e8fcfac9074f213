#pragma once

#include "design/PaperSurface.h"

#include <QWidget>

#include <functional>

class BrevaneButton;

// Research Home of a project without recordings: a greeting, the three steps of the work and the two
// ways to begin. It holds no data; both actions are the project window's.
class WelcomeGuideView : public PaperSurface<QWidget>
{
    Q_OBJECT

public:
    WelcomeGuideView(std::function<void()> onImport, std::function<void()> onSeedSample, QWidget *parent = nullptr);

    BrevaneButton *importButton() const { return m_importButton; }
    BrevaneButton *sampleButton() const { return m_sampleButton; }

private:
    std::function<void()> m_onImport;
    std::function<void()> m_onSeedSample;
    BrevaneButton *m_importButton;
    BrevaneButton *m_sampleButton;
};
