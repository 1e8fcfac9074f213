#pragma once

#include "KeyedRowsModel.h"

#include "app/ProjectSession.h"

#include <exception>
#include <functional>

// Rows of one kind of project data, read through the session and read again whenever the session announces a
// change to them. Views stay in step with every other screen without a screen of theirs reloading by hand.
template<typename Row> class SessionRowsModel : public KeyedRowsModel<Row>
{
public:
    using Loader = std::function<QList<Row>(const ProjectSession &)>;
    using Display = std::function<QString(const Row &)>;
    // The value itself, for delegates that paint more than the display text.
    static constexpr int RowRole = Qt::UserRole + 2;

    // Reads the rows now; a store error leaves the model empty and is the screen's to report through reload().
    SessionRowsModel(ProjectSession &session, Loader loader, Display display, QObject *parent = nullptr)
        : KeyedRowsModel<Row>(parent)
        , m_session(session)
        , m_loader(std::move(loader))
        , m_display(std::move(display))
    {
        refresh();
    }

    // Reads the rows again; a store error is thrown and the rows stay as they were.
    void reload() { this->setRows(m_loader(m_session)); }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= this->rowCount())
            return {};
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return m_display(this->row(index.row()));
        if (role == KeyedRowsModel<Row>::IdRole)
            return this->idData(index);
        if (role == RowRole)
            return QVariant::fromValue(index.row());
        return {};
    }

    // Reads the rows again each time the session announces a change to one of `tables`.
    void reloadOn(StoreTables tables)
    {
        m_following = QObject::connect(&m_session, &ProjectSession::changed, this,
                                       [this, tables](const ProjectChanges &changes) {
                                           if (changes.touches(tables))
                                               refresh();
                                       });
    }
    // For a screen that reloads these rows itself, after its own writes and on other writers' announcements, in
    // the order the rest of what it shows needs.
    void stopFollowingSession() { QObject::disconnect(m_following); }

    // A change announced by another screen: a failed read keeps what is shown; the screen's own load reports.
    void refresh()
    {
        try {
            reload();
        } catch (const std::exception &) { }
    }

protected:
    ProjectSession &session() const { return m_session; }

private:
    ProjectSession &m_session;
    Loader m_loader;
    Display m_display;
    QMetaObject::Connection m_following;
};
