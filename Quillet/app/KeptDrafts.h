#pragma once

#include "ProjectSession.h"
#include "RefusedWriting.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

// Writing whose save the store refused, kept on the project session by the id of what it edits, so that neither a
// switch to another item nor the screen going away drops it; with it, what the researcher was told of the refusal.
// The screen that shows the item again takes the writing back into its editor (shown unsaved and saved again), and
// an alert already given for it is not given again.
//
// The session owns every kind of kept writing and tries it once more after each editor has stored what it holds
// (ProjectSession::storePendingWriting()): an editor that lets go of writing the store refuses hands it over here,
// so what is kept is tried last whatever the order screens and kinds were made in. What is still refused then is
// the researcher's to keep the project open for or let go.
class KeptDraftsHolder
{
public:
    virtual ~KeptDraftsHolder() = default;
    KeptDraftsHolder(const KeptDraftsHolder &) = delete;
    KeptDraftsHolder &operator=(const KeptDraftsHolder &) = delete;

    const QString &kind() const { return m_kind; }

protected:
    KeptDraftsHolder(ProjectSession &session, QString kind);
    static KeptDraftsHolder *find(ProjectSession &session, const QString &kind);
    // Hands `made` to the session, which keeps it until the project closes.
    static KeptDraftsHolder &adopt(ProjectSession &session, std::unique_ptr<KeptDraftsHolder> made);

    ProjectSession &m_session;

private:
    friend class ProjectSession;
    // Each kept edit goes to the store straight through the session once more; true when none is left. A store
    // that fails outright keeps the edit as one that refuses it does.
    virtual bool storeAll() = 0;

    QString m_kind;
};

// The kept writing of one kind of item: `Kept` is what its editor keeps to bring back (the fields as typed), `Draft`
// what it saves, when that is less.
template<typename Kept, typename Draft = Kept> class KeptDrafts final : public KeptDraftsHolder
{
public:
    // Stores one edit straight through the session (its screen may be gone); true when it is stored or has
    // nothing left to store.
    using Store = std::function<bool(ProjectSession &, const Kept &)>;

    // The session's kept writing of the kind `kind`, made on first use; `store` is what closing the project uses.
    static KeptDrafts &of(ProjectSession &session, const QString &kind, Store store)
    {
        if (KeptDraftsHolder *found = find(session, kind)) {
            auto *kept = dynamic_cast<KeptDrafts *>(found);
            Q_ASSERT_X(kept, "KeptDrafts::of", "one kind of kept writing under two types");
            return *kept;
        }
        return static_cast<KeptDrafts &>(
            adopt(session, std::unique_ptr<KeptDraftsHolder>(new KeptDrafts(session, kind, std::move(store)))));
    }

    // Replaces what was kept for `id`. An editor keeps only writing it has let go of: what it still shows is its
    // own, newer than any copy here would stay.
    void keep(const QUuid &id, const Kept &kept) { m_drafts.insert(id, kept); }
    // The edit kept for `id`, now the caller's; what was said of its refusal stays here with the id.
    std::optional<Kept> take(const QUuid &id)
    {
        const auto found = m_drafts.constFind(id);
        if (found == m_drafts.cend())
            return std::nullopt;
        Kept kept = found.value();
        m_drafts.erase(found);
        return kept;
    }
    void drop(const QUuid &id) { m_drafts.remove(id); }
    bool contains(const QUuid &id) const { return m_drafts.contains(id); }
    QList<QUuid> ids() const { return m_drafts.keys(); }
    bool isEmpty() const { return m_drafts.isEmpty(); }
    // Tries every kept edit with `save`; what it stores is no longer kept. True when nothing is left.
    bool retryAll(const std::function<bool(const Kept &)> &save)
    {
        for (auto kept = m_drafts.begin(); kept != m_drafts.end();) {
            if (save(kept.value()))
                kept = m_drafts.erase(kept);
            else
                ++kept;
        }
        return m_drafts.isEmpty();
    }
    // What the researcher was told of refusals of this kind's writing, whether it is kept here or shown again.
    RefusedWriting<Draft> &refusals() { return m_refusals; }

private:
    KeptDrafts(ProjectSession &session, const QString &kind, Store store)
        : KeptDraftsHolder(session, kind)
        , m_store(std::move(store))
    { }

    bool storeAll() override
    {
        for (auto kept = m_drafts.begin(); kept != m_drafts.end();) {
            bool stored = false;
            try {
                stored = m_store(m_session, kept.value());
            } catch (const std::exception &) {
                stored = false;
            }
            if (stored) {
                m_refusals.end(kept.key());
                kept = m_drafts.erase(kept);
            } else {
                ++kept;
            }
        }
        return m_drafts.isEmpty();
    }

    Store m_store;
    QHash<QUuid, Kept> m_drafts;
    RefusedWriting<Draft> m_refusals;
};
