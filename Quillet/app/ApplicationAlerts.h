#pragma once

#include <QObject>
#include <QString>

// The application's own alert, for failures that outlive their screen and its window too (a save panel confirmed
// after the project was closed): it lives as long as the application state that shows it, whatever windows come and
// go. Nothing here draws; whoever shows the application's alert hears presented().
class ApplicationAlerts : public QObject
{
    Q_OBJECT

public:
    explicit ApplicationAlerts(QObject *parent = nullptr);

    void present(const QString &title, const QString &message);

    // The running application's alerts: the ones its state made last, while that state lives; nothing while no
    // application state exists (a screen driven on its own). Work that ends after its window has gone holds no
    // pointer to anything that could tell, so it asks here.
    static ApplicationAlerts *application();
    // Makes these the application's alerts.
    void install();

signals:
    void presented(const QString &title, const QString &message);
};
