#pragma once

#include "AutosaveStatus.h"

#include <QObject>

// The part of AutosaveController that views observe. Moc cannot process the generic controller itself, so its
// status and the notification live here.
class AutosaveControllerBase : public QObject
{
    Q_OBJECT

public:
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
