#pragma once

#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>

#include <functional>

// Savers registered by the objects that hold something to save, each for as long as its owner lives. Saving runs the
// latest registration first: a screen hands what it cannot save to a keeper registered before it.
class OwnedSavers
{
public:
    // `save` answers true when nothing of its owner's is left unsaved.
    void add(QObject *owner, std::function<bool()> save)
    {
        m_savers.append({ QPointer<QObject>(owner), std::move(save) });
    }

    // Runs every saver whose owner still lives; true when all of them saved everything.
    bool saveAll()
    {
        bool allSaved = true;
        for (qsizetype index = m_savers.size() - 1; index >= 0; --index) {
            if (!m_savers[index].first) {
                m_savers.removeAt(index);
                continue;
            }
            if (!m_savers[index].second())
                allSaved = false;
        }
        return allSaved;
    }

private:
    QList<QPair<QPointer<QObject>, std::function<bool()>>> m_savers;
};
