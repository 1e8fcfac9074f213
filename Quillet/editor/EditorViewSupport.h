#pragma once

#include "design/BrevaneColor.h"

#include <QIcon>
#include <QKeySequence>
#include <QString>
#include <QWidget>

class BrevaneButton;

// Small pieces the transcript editor's toolbar, bars and floating strips share.
namespace EditorViewSupport {

QString translated(const char *text);
// A symbol as a 16-pixel toolbar icon; none when the symbol is missing.
QIcon symbol(const QString &name, const BrevaneColorPair &colour = BrevaneColor::inkSoft());
QString keyText(const QKeySequence &sequence);
BrevaneButton *inlineButton(const QString &title, const QString &symbolName, const BrevaneColorPair &tint,
                            QWidget *parent);

// A thin bar on the raised paper with a rule along its bottom edge.
class BarWidget : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override;
};

// The floating strip and bar of line actions, on the raised paper with a thin outline.
class ActionStrip : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override;
};

} // namespace EditorViewSupport
