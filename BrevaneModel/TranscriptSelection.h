#pragma once

#include <QList>
#include <QSet>
#include <QUuid>

#include <optional>

// The transcript editor's multi-line selection: the selected line ids, the anchor (fixed end of a range) and the
// focus (where keyboard movement starts; the moving end of a range). It never stores an order: operations that
// need one take the ids of the lines shown, in display order; a line's position is its first occurrence there.
struct TranscriptSelection
{
    std::optional<QUuid> anchor;
    std::optional<QUuid> focus;
    QSet<QUuid> ids;

    bool isEmpty() const { return ids.isEmpty(); }
    qsizetype count() const { return ids.size(); }
    bool isMultiple() const { return ids.size() > 1; }
    bool contains(const QUuid &id) const { return ids.contains(id); }

    // The selected ids in list order (repeated where the list repeats them); selected ids not shown are left out.
    QList<QUuid> orderedIds(const QList<QUuid> &orderedIds) const;

    // A plain click: only this line.
    void select(const QUuid &id);
    // A Shift-click: the contiguous lines from the anchor to `id`, replacing the selection; a plain select when the
    // anchor or `id` is not shown.
    void extend(const QUuid &id, const QList<QUuid> &orderedIds);
    // A Command-click: adds or removes one line, keeping anchor and focus on selected lines.
    void toggle(const QUuid &id, const QList<QUuid> &orderedIds);
    // Arrow keys: moves the focus by `step` lines without wrapping and returns the new focus; nothing (and no
    // change) at either end or on an empty list. Without a usable focus it starts from the first line (step > 0)
    // or the last (step <= 0).
    std::optional<QUuid> move(qint64 step, const QList<QUuid> &orderedIds, bool extending);
    // Keeps only the focus line; no change at all without a focus.
    void collapseToFocus();
    // After a reload: drops lines that no longer exist and repairs anchor and focus.
    void prune(const QSet<QUuid> &keeping);
    void clear();

    friend bool operator==(const TranscriptSelection &left, const TranscriptSelection &right) = default;
};
