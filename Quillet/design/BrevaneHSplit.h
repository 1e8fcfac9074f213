#pragma once

#include "BrevaneHSplitGeometry.h"

#include <QWidget>

class BrevaneHSplitDivider;

// The list-and-detail layout: a rail on the left, a 1 px divider the researcher can drag, the detail pane
// on the right. The rail's width is kept for as long as the split exists, and across launches once the screen
// names it with rememberRailWidth().
class BrevaneHSplit : public QWidget
{
    Q_OBJECT

public:
    BrevaneHSplit(double railMin, double railMax, double detailMin, double initialRailWidth, QWidget *rail,
                  QWidget *detail, QWidget *parent = nullptr);
    ~BrevaneHSplit() override;

    const BrevaneHSplitGeometry &geometryRules() const { return m_geometry; }
    QWidget *rail() const { return m_rail; }
    QWidget *detail() const { return m_detail; }
    // The 9 px strip that takes the pointer over the 1 px line.
    QWidget *divider() const;

    // Starts from the width stored under `settingsKey` (per user) and stores each width a drag ends on.
    void rememberRailWidth(const QString &settingsKey);

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class BrevaneHSplitDivider;
    void layoutPanes();
    void setHovering(bool isOver);
    void dragEnded();

    BrevaneHSplitGeometry m_geometry;
    QWidget *m_rail;
    QWidget *m_detail;
    BrevaneHSplitDivider *m_divider;
    QString m_railWidthKey;
};
