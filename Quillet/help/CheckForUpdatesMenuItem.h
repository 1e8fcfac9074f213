#pragma once

#include "services/UpdateChecker.h"

#include <QAction>

class QMessageBox;
class QWidget;

// The "Check for Updates…" menu item: it runs one check at a time, reads "Checking for Updates…" and is disabled
// while it runs, then shows the result's alert.
class CheckForUpdatesMenuItem : public QAction
{
    Q_OBJECT

public:
    explicit CheckForUpdatesMenuItem(QObject *parent = nullptr);

    bool isChecking() const { return m_isChecking; }
    // Where the manifest is fetched from; the product site's unless a test points it elsewhere.
    void setManifestURL(const QUrl &url) { m_manifestURL = url; }

    // The alert of one result, application-modal and shown at once; it deletes itself when closed. Every text
    // from outside (the release notes, the versions) is shown as plain text.
    static QMessageBox *present(const UpdateCheckResult &result, QWidget *parent = nullptr);
    // The alert's informative text for an available update.
    static QString updateMessage(const UpdateCheckResult &result);

signals:
    // The alert of a finished check has been shown.
    void presented(QMessageBox *alert);

private:
    void startCheck();
    void setChecking(bool isChecking);

    bool m_isChecking = false;
    QUrl m_manifestURL;
};
