#pragma once

#include <QPlainTextEdit>

// The memo's title as one paragraph that wraps at the pane's width and grows to show every line, so a long title
// is never cut off however narrow the window. Return does not break the title: it moves on to the next field, and
// pasted line breaks become spaces.
class MemoTitleField : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit MemoTitleField(QWidget *parent = nullptr);

    QString text() const { return toPlainText(); }
    // Replaces the title, the cursor at its start (a title shown, not typed).
    void setText(const QString &text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The researcher changed the title (not setText()).
    void textEdited(const QString &text);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The height that shows every wrapped line.
    int fittingHeight() const;
    void fitHeight();

    bool m_isSetting = false;
};
