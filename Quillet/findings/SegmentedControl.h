#pragma once

#include <QStringList>
#include <QWidget>

class QButtonGroup;
class QAbstractButton;

// A row of exclusive choices (status, evidence role, case lens). Only the researcher's clicks report a change;
// setting the index from the state does not, so the state and the control never echo each other.
class SegmentedControl : public QWidget
{
    Q_OBJECT

public:
    SegmentedControl(const QStringList &labels, const QString &accessibleName, QWidget *parent = nullptr);

    int currentIndex() const;
    void setCurrentIndex(int index);
    QAbstractButton *segment(int index) const;

signals:
    void activated(int index);

private:
    QButtonGroup *m_group;
};
