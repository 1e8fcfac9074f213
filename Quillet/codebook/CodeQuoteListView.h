#pragma once

#include <QListView>

class CodeQuoteDelegate;

// The quotations of Browse by Code. Thousands of them are laid out at once from estimated heights, so the list
// takes clicks and draws at once; a row's true height is measured as it comes into view or is scrolled to, before
// it is drawn. Only rows at or below the top of the view change height that way, so what is shown keeps its place.
class CodeQuoteListView : public QListView
{
public:
    explicit CodeQuoteListView(QWidget *parent = nullptr);

    void setQuoteDelegate(CodeQuoteDelegate *delegate);

    void doItemsLayout() override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;

protected:
    void scrollContentsBy(int dx, int dy) override;

private:
    // Measures the rows showing between these heights of the viewport; true when one of them changed height.
    bool measureRows(int top, int bottom);
    // Measures the rows in view and lays the list out again until they keep their heights.
    void measureShownRows();

    CodeQuoteDelegate *m_delegate = nullptr;
    bool m_isMeasuring = false;
};
