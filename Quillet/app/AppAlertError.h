#pragma once

#include <QString>
#include <QUuid>

// One alert to show: a fresh identifier, so two alerts with the same text are still two alerts, and the
// failing error's message. The holder supplies the title, unless the alert carries its own (a failure that
// outlived the screen whose title it is).
struct AppAlertError
{
    QUuid id = QUuid::createUuid();
    QString message;
    QString title;

    static AppAlertError fromMessage(const QString &message, const QString &title = {})
    {
        return AppAlertError { QUuid::createUuid(), message, title };
    }
};
