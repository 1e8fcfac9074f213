/*
 * Turns a list of labels into joined checkable buttons whose group ids are their positions in that
 * list. The button group holds the selection, so the methods work by index. A click leaves through
 * idClicked as activated, while setCurrentIndex only checks a button and emits nothing.
 */
#include "SegmentedControl.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>

SegmentedControl::SegmentedControl(const QStringList &labels, const QString &accessibleName, QWidget *parent)
    : QWidget(parent)
    , m_group(new QButtonGroup(this))
{
    setAccessibleName(accessibleName);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (int index = 0; index < labels.size(); ++index) {
        auto *button = new QPushButton(labels[index], this);
        button->setCheckable(true);
        button->setAccessibleDescription(accessibleName);
        m_group->addButton(button, index);
        row->addWidget(button);
    }
    m_group->setExclusive(true);
    connect(m_group, &QButtonGroup::idClicked, this, &SegmentedControl::activated);
}

int SegmentedControl::currentIndex() const
{
    // Gives -1 while no segment is checked, as after construction.
    return m_group->checkedId();
}

void SegmentedControl::setCurrentIndex(int index)
{
    if (QAbstractButton *button = m_group->button(index))
        button->setChecked(true);
}

QAbstractButton *SegmentedControl::segment(int index) const
{
    return m_group->button(index);
}
