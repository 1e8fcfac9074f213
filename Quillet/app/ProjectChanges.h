#pragma once

#include <BrevaneData/ChangeSet.h>

#include <QList>

#include <utility>

class QObject;

// What the project's writes changed in one turn of the event loop, told apart by who wrote: a screen has its own
// writes on screen already and only needs to hear about everybody else's.
class ProjectChanges
{
public:
    bool isEmpty() const { return m_all.isEmpty(); }
    // Everything, whoever wrote it.
    const ChangeSet &all() const { return m_all; }
    bool touches(StoreTables tables) const { return m_all.touches(tables); }
    // How many committed writes (store transactions) these changes gather.
    int writeCount() const { return m_writeCount; }
    // What writers other than `writer` changed (see ProjectSession::OwnWrite); empty when it all came from it.
    ChangeSet excluding(const QObject *writer) const
    {
        ChangeSet others;
        for (const auto &[from, changes] : m_byWriter) {
            if (from != writer || !writer)
                others.merge(changes);
        }
        return others;
    }

    // `writer` is only compared, never used: it may be gone by the time the changes are read.
    void add(const QObject *writer, const ChangeSet &changes)
    {
        m_all.merge(changes);
        ++m_writeCount;
        for (auto &[from, gathered] : m_byWriter) {
            if (from == writer) {
                gathered.merge(changes);
                return;
            }
        }
        m_byWriter.append({ writer, changes });
    }

private:
    ChangeSet m_all;
    QList<std::pair<const QObject *, ChangeSet>> m_byWriter;
    int m_writeCount = 0;
};
