#pragma once

#include "CodeBrowserState.h"
#include "design/PaperSurface.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class BrevaneButton;
class BrevaneHSplit;
class CodeQuoteDelegate;
class CodeQuoteListModel;
class CodeTreeModel;
class Navigator;
class QCheckBox;
class QListView;
class QMenu;
class QMessageBox;
class QStackedWidget;
class QTreeView;

// "Browse by Code": the codebook tree on the left, the chosen code's quotations on the right, and the Export
// menu. It draws the CodeBrowserState and forwards the researcher's input to it.
class CodeBrowserView : public PaperSurface<QWidget>
{
    Q_OBJECT

public:
    CodeBrowserView(ProjectSession &session, CodeBrowserState::OpenSegment onOpenSegment, Navigator *window = nullptr,
                    QWidget *parent = nullptr);
    ~CodeBrowserView() override;

    CodeBrowserState &state() const { return *m_state; }
    QTreeView *codeList() const { return m_codeList; }
    QListView *quoteList() const { return m_quoteList; }
    CodeQuoteListModel *quoteModel() const { return m_quoteModel; }
    CodeQuoteDelegate *quoteDelegate() const { return m_quoteDelegate; }
    QCheckBox *includeSubcodesBox() const { return m_includeSubcodes; }
    BrevaneButton *exportButton() const { return m_exportButton; }
    QMenu *exportMenu() const { return m_exportMenu; }
    QAction *exportSelectedAction() const { return m_exportSelected; }
    QAction *exportAllAction() const { return m_exportAll; }
    // The page the detail pane shows: "noCodes", "noSelection", "noQuotes" or "quotes"; "loading" before the
    // codes have been read.
    QString detailPage() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showData();
    void showQuotes();
    void showPage();
    void showExportActions();
    void showLoadError();
    void showExportError();
    void selectShownCode();

    std::unique_ptr<CodeBrowserState> m_state;
    CodeTreeModel *m_codeModel = nullptr;
    QTreeView *m_codeList = nullptr;
    QStackedWidget *m_detail = nullptr;
    QWidget *m_noCodes = nullptr;
    QWidget *m_noSelection = nullptr;
    QWidget *m_quotesPage = nullptr;
    QWidget *m_subcodeBar = nullptr;
    QCheckBox *m_includeSubcodes = nullptr;
    QStackedWidget *m_quoteStack = nullptr;
    QWidget *m_noQuotes = nullptr;
    QString m_noQuotesMessage;
    QListView *m_quoteList = nullptr;
    CodeQuoteListModel *m_quoteModel = nullptr;
    CodeQuoteDelegate *m_quoteDelegate = nullptr;
    BrevaneButton *m_exportButton = nullptr;
    QMenu *m_exportMenu = nullptr;
    QAction *m_exportSelected = nullptr;
    QAction *m_exportAll = nullptr;
    QPointer<QMessageBox> m_loadAlert;
    QPointer<QMessageBox> m_exportAlert;
    bool m_isShowing = false;
};
