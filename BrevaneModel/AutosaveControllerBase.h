#pragma once

#include "AutosaveStatus.h"

#include <QObject>

#include <chrono>

// The part of AutosaveController that views observe. Moc cannot process the generic controller itself, so its
// status and the notification live here.
class AutosaveControllerBase : public QObject
{
    Q_OBJECT

public:
    // The quiet period every self-saving editor uses.
    static constexpr std::chrono::milliseconds editorDelay { 1000 };

    explicit AutosaveControllerBase(QObject *parent = nullptr);

    AutosaveStatus status() const { return m_status; }

signals:
    // Only when the status really changes, so a header showing it redraws no more than needed.
    void statusChanged(AutosaveStatus status);

protected:
    void setStatus(AutosaveStatus status);

private:
    AutosaveStatus m_status = AutosaveStatus::saved;
};
