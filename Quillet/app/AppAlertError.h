#pragma once

#include <QString>
#include <QUuid>

// One alert to show: a fresh identifier, so two alerts with the same text are still two alerts, and the
// failing error's message. The holder supplies the title.
struct AppAlertError
{
    QUuid id = QUuid::createUuid();
    QString message;

    static AppAlertError fromMessage(const QString &message) { return AppAlertError { QUuid::createUuid(), message }; }
};
