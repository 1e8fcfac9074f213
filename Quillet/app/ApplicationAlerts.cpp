#include "ApplicationAlerts.h"

#include <QPointer>

namespace {

// Clears itself when the alerts go with their application state.
QPointer<ApplicationAlerts> &installedAlerts()
{
    static QPointer<ApplicationAlerts> alerts;
    return alerts;
}

} // namespace

ApplicationAlerts::ApplicationAlerts(QObject *parent)
    : QObject(parent)
{ }

void ApplicationAlerts::present(const QString &title, const QString &message)
{
    emit presented(title, message);
}

ApplicationAlerts *ApplicationAlerts::application()
{
    return installedAlerts();
}

void ApplicationAlerts::install()
{
    installedAlerts() = this;
}
