#pragma once

#include "design/PaperSurface.h"

#include <QWidget>

class BrevaneButton;
class ExportProgressBar;
class MethodologyReportState;
class ProjectSession;
class QMenu;
class QStackedWidget;
class QTextBrowser;
class QVBoxLayout;

// The "Methodology" tab: the report as it will be printed, generated afresh each time the tab is shown, with
// "Copy to Clipboard" (the Markdown) and "Save As" Word, PDF or Markdown.
class MethodologyReportView : public PaperSurface<QWidget>
{
    Q_OBJECT

public:
    explicit MethodologyReportView(ProjectSession &session, QWidget *parent = nullptr);

    MethodologyReportState &state() const { return *m_state; }
    QTextBrowser *reportText() const { return m_report; }
    BrevaneButton *copyButton() const { return m_copy; }
    BrevaneButton *saveButton() const { return m_save; }
    QMenu *saveMenu() const { return m_saveMenu; }
    QWidget *actionBar() const { return m_actionBar; }
    QWidget *failedPage() const { return m_failedPage; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showPhase();
    void showSaveError();

    MethodologyReportState *m_state;
    QStackedWidget *m_pages;
    QWidget *m_generatingPage;
    QWidget *m_failedPage;
    QVBoxLayout *m_failedLayout;
    QTextBrowser *m_report;
    QWidget *m_actionBar;
    BrevaneButton *m_copy;
    BrevaneButton *m_save;
    QMenu *m_saveMenu;
    ExportProgressBar *m_progress;
};
