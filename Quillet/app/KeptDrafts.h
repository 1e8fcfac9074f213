#pragma once

#include "ProjectSession.h"

#include <QHash>
#include <QObject>
#include <QUuid>

#include <functional>
#include <optional>

// Edits whose save the store refused, kept on the project session by the id of what they edit, so that neither a
// switch to another item nor the screen going away drops them. The screen that shows the item again takes its
// edit back into the editor (shown unsaved and saved again); before the project closes every edit still kept is
// tried once more, and what is still refused then is the researcher's to keep the project open for or let go.
class KeptDraftsHolder : public QObject
{
    Q_OBJECT

protected:
    KeptDraftsHolder(ProjectSession &session, const QString &name);
    static KeptDraftsHolder *find(ProjectSession &session, const QString &name);
    // Each kept edit goes to the store once more (before the project closes, and when it is about to); true when
    // none is left.
    virtual bool storeAll() = 0;

    ProjectSession &m_session;
};

// The kept edits of one kind of item, `Draft` being what its editor saves.
template<typename Draft> class KeptDrafts final : public KeptDraftsHolder
{
public:
    // Stores one edit straight through the session (its screen may be gone); true when it is stored.
    using Store = std::function<bool(ProjectSession &, const Draft &)>;

    // The session's kept edits of the kind `name`, made on first use; `store` is what closing the project uses.
    static KeptDrafts &of(ProjectSession &session, const QString &name, Store store)
    {
        if (KeptDraftsHolder *found = find(session, name))
            return static_cast<KeptDrafts &>(*found);
        return *new KeptDrafts(session, name, std::move(store));
    }

    // Replaces what was kept for `id`.
    void keep(const QUuid &id, const Draft &draft) { m_drafts.insert(id, draft); }
    // The edit kept for `id`, now the caller's.
    std::optional<Draft> take(const QUuid &id)
    {
        const auto found = m_drafts.constFind(id);
        if (found == m_drafts.cend())
            return std::nullopt;
        Draft draft = found.value();
        m_drafts.erase(found);
        return draft;
    }
    void drop(const QUuid &id) { m_drafts.remove(id); }
    QList<QUuid> ids() const { return m_drafts.keys(); }
    bool isEmpty() const { return m_drafts.isEmpty(); }
    // Tries every kept edit with `save`; what it stores is no longer kept. True when nothing is left.
    bool retryAll(const std::function<bool(const Draft &)> &save)
    {
        for (auto kept = m_drafts.begin(); kept != m_drafts.end();) {
            if (save(kept.value()))
                kept = m_drafts.erase(kept);
            else
                ++kept;
        }
        return m_drafts.isEmpty();
    }

private:
    KeptDrafts(ProjectSession &session, const QString &name, Store store)
        : KeptDraftsHolder(session, name)
        , m_store(std::move(store))
    { }

    bool storeAll() override
    {
        return retryAll([this](const Draft &draft) { return m_store(m_session, draft); });
    }

    Store m_store;
    QHash<QUuid, Draft> m_drafts;
};
