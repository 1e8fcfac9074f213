/*
 * Stores the autosave status before signalling, so receivers calling status() see the new value.
 */
#include "AutosaveControllerBase.h"

AutosaveControllerBase::AutosaveControllerBase(QObject *parent)
    : QObject(parent)
{ }

void AutosaveControllerBase::setStatus(AutosaveStatus status)
{
    if (m_status == status)
        return;
    m_status = status;
    emit statusChanged(status);
}
