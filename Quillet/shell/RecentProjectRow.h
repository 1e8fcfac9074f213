#pragma once

#include <BrevaneModel/RecentProjects.h>

#include <QAbstractButton>

#include <functional>

// One recently opened project in the start window: its name, the folder holding it and the day it was last
// opened. Clicking anywhere on the row opens it.
class RecentProjectRow : public QAbstractButton
{
    Q_OBJECT

public:
    // `name` is what the project is listed under (its title as last seen, else the package's name).
    RecentProjectRow(const RecentProjects::Entry &entry, const QString &name, std::function<void()> onOpen,
                     QWidget *parent = nullptr);

    const RecentProjects::Entry &entry() const { return m_entry; }
    bool isHovered() const { return m_isHovered; }

    // "Today", "Yesterday", else the abbreviated month and the day in the user's locale, never a year.
    static QString dayLabel(const QDateTime &date);
    static QString dayLabel(const QDateTime &date, const QDate &today);
    // The folder holding the package, with the home folder written as "~".
    static QString folderLabel(const QString &path);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    RecentProjects::Entry m_entry;
    std::function<void()> m_onOpen;
    bool m_isHovered = false;
};
