#pragma once

#include "ExportsState.h"
#include "design/PaperSurface.h"

#include <QWidget>

#include <functional>

class BrevaneButton;
class ExportProgressBar;
class MethodologyReportView;
class QCheckBox;
class QScrollArea;
class QTabBar;
class QVBoxLayout;

// The "Reports & Exports" screen: a header with the six tabs, then the chosen tab's cards (or the methodology
// report), and the export progress strip. Reads the project each time it is shown; everything on a card follows
// the state at once.
class ExportsView : public PaperSurface<QWidget>
{
    Q_OBJECT

public:
    explicit ExportsView(ProjectSession &session, QWidget *parent = nullptr);

    ExportsState &state() const { return *m_state; }
    QTabBar *sectionBar() const { return m_sections; }
    // The methodology report while its tab is shown.
    MethodologyReportView *methodologyView() const
    {
        return m_state->selectedSection() == ExportsState::ReportSection::methodology ? m_methodology : nullptr;
    }
    ExportProgressBar *progressBar() const { return m_progress; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildSection();
    void refresh();
    QWidget *exportCard(const QString &icon, const QString &title, const QString &subtitle, const QString &actionTitle,
                        std::function<QString()> preview, std::function<bool()> isEnabled, const QString &disabledHint,
                        std::function<void()> action);
    QWidget *scopeSummaryCard();
    QWidget *scopeOptionsCard();
    QWidget *transcriptList();
    void showLoadError();
    void showSaveError();

    ExportsState *m_state;
    QTabBar *m_sections;
    QVBoxLayout *m_body;
    QWidget *m_content = nullptr;
    QWidget *m_methodologyColumn = nullptr;
    MethodologyReportView *m_methodology = nullptr;
    ExportProgressBar *m_progress;
    // Each updates one part of the tab shown from the state, without rebuilding it (focus stays where it is).
    QList<std::function<void()>> m_refreshers;
};
