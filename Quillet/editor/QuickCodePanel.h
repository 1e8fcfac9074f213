#pragma once

#include "QuickCodePaletteModel.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QListWidget;

// The floating quick-code palette: type to find or create a code, arrows to move, Return to apply, Ctrl+Return
// to apply and move to the next line, Escape or a click outside to close. The rules live in the palette model.
class QuickCodePanel : public QWidget
{
    Q_OBJECT

public:
    QuickCodePanel(QuickCodePaletteModel model, const QString &target, std::function<void()> onClose, QWidget *parent);

    QLineEdit *searchField() const { return m_field; }
    QListWidget *list() const { return m_list; }
    const QuickCodePaletteModel &model() const { return m_model; }
    // Places the panel over its parent and takes the keyboard.
    void present();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuildRows();
    void syncHighlight();

    QuickCodePaletteModel m_model;
    std::function<void()> m_onClose;
    QWidget *m_panel;
    QLineEdit *m_field;
    QLabel *m_target;
    QListWidget *m_list;
};
