#pragma once

#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>

#include <functional>

// Savers registered by the objects that hold something to save, each for as long as its owner lives. They do not
// depend on one another, so the order they run in is of no consequence.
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
        m_savers.removeIf([](const auto &saver) { return saver.first.isNull(); });
        bool allSaved = true;
        // A copy: a saver may register another as it runs (a screen made as another goes), which runs next time.
        const auto savers = m_savers;
        for (const auto &[owner, save] : savers) {
            if (owner && !save())
                allSaved = false;
        }
        return allSaved;
    }

private:
    QList<QPair<QPointer<QObject>, std::function<bool()>>> m_savers;
};
