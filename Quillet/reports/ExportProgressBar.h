#pragma once

#include <QPointer>
#include <QWidget>

class BrevaneButton;
class BrevaneText;
class ExportWriter;
class QProgressBar;
class QTimer;

// The strip that shows the project's export: what is being written, how far it is, how many wait after it and a
// Cancel button; then, for a few seconds, how it ended (saved where, failed, cancelled). Strips of one writer
// sit in the window and in the export screens; only the innermost one on screen shows, so the window's strip
// stands in when the researcher has left the screen that started the export.
class ExportProgressBar : public QWidget
{
    Q_OBJECT

public:
    explicit ExportProgressBar(ExportWriter &writer, QWidget *parent = nullptr);
    ~ExportProgressBar() override;

    BrevaneButton *cancelButton() const { return m_cancel; }
    QString statusText() const;
    // Something to say: an export being written, or the end of the last one for a few seconds.
    bool hasNews() const { return m_hasNews; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void showProgress();
    void showEnd(const QString &text);
    void updateVisibility();
    // Another strip of the same writer inside this one's parent, on screen and with something to say.
    bool innerStripShows() const;

    QPointer<ExportWriter> m_writer;
    BrevaneText *m_status;
    QProgressBar *m_progress;
    BrevaneButton *m_cancel;
    QTimer *m_hideTimer;
    bool m_hasNews = false;
};
