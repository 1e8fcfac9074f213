#pragma once

#include <BrevaneAI/OllamaEnvironment.h>

#include <QDialog>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class BrevaneButton;
class BrevaneText;
class QSettings;
class QVBoxLayout;
class QWidget;

// The guide to the local model server behind code suggestions: install and start the server, then pull the
// suggestion model. Each step shows whether the editor's last probe found it done; Re-check probes again. The
// sheet changes nothing itself: it copies commands, opens the download page, and calls back.
class OllamaSetupSheet : public QDialog
{
    Q_OBJECT

public:
    // What the sheet makes of a probe result.
    struct Status
    {
        bool serverFound = false;
        std::optional<QString> model;
        bool ready() const { return model.has_value(); }
    };
    static Status statusOf(const std::optional<OllamaEnvironment> &environment);

    // The commands a researcher copies into a terminal.
    static QString installCommand();
    static QString serveCommand();
    static QString pullCommand();
    // The vendor's download page, a setting so a packager can point it elsewhere.
    static QUrl downloadPage(const QSettings &settings);
    static constexpr const char *downloadPageKey = "localAI/downloadPage";

    OllamaSetupSheet(std::function<void()> onRecheck, std::function<void()> onDone, QUrl downloadPage,
                     QWidget *parent = nullptr);

    // The editor passes every new probe result here; the steps redraw from it.
    void setEnvironment(const std::optional<OllamaEnvironment> &environment);
    const Status &status() const { return m_status; }
    QString closeButtonText() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QWidget *stepRow(int number, const QString &title, const QString &detail, QWidget *content);
    QWidget *commandRow(const QString &command);
    void refresh();

    std::function<void()> m_onRecheck;
    std::function<void()> m_onDone;
    QUrl m_downloadPage;
    Status m_status;
    QList<QWidget *> m_stepIcons;
    BrevaneText *m_readyLine = nullptr;
    BrevaneButton *m_closeButton = nullptr;
};
