#pragma once

#include <QWidget>

class BrevaneButton;
class BrevaneText;
class ExportWriter;
class QProgressBar;
class QTimer;

// The strip under an export screen while a file is being written: what is being written, how far it is and a
// Cancel button; then, for a few seconds, where it was saved.
class ExportProgressBar : public QWidget
{
    Q_OBJECT

public:
    explicit ExportProgressBar(ExportWriter &writer, QWidget *parent = nullptr);

    BrevaneButton *cancelButton() const { return m_cancel; }
    QString statusText() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void showProgress();

    ExportWriter &m_writer;
    BrevaneText *m_status;
    QProgressBar *m_progress;
    BrevaneButton *m_cancel;
    QTimer *m_hideTimer;
};
