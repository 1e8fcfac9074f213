/*
 * Applies clicks, range extension, arrow keys and reloads to a set of selected ids with an anchor
 * and a focus. Plain selection is the fallback of the other operations: extending and moving end
 * in it when the ends they need are not shown. Positions are looked up afresh from the list passed
 * in each time, so the caller must hand over the current display order.
 */
#include "TranscriptSelection.h"

#include "StoredForm.h"

#include <algorithm>

namespace {

// Gives -1 for an id that is not shown, which callers test as a negative position.
qsizetype positionOf(const QList<QUuid> &orderedIds, const QUuid &id)
{
    return orderedIds.indexOf(id);
}

// When no order decides which remaining line takes the focus, take the smallest id text so the choice is the
// same on every run.
std::optional<QUuid> anyOf(const QSet<QUuid> &ids)
{
    if (ids.isEmpty())
        return std::nullopt;
    return *std::min_element(ids.begin(), ids.end(), [](const QUuid &left, const QUuid &right) {
        return StoredForm::uuidText(left) < StoredForm::uuidText(right);
    });
}

} // namespace

QList<QUuid> TranscriptSelection::orderedIds(const QList<QUuid> &orderedIds) const
{
    QList<QUuid> result;
    for (const QUuid &id : orderedIds) {
        if (ids.contains(id))
            result.append(id);
    }
    return result;
}

void TranscriptSelection::select(const QUuid &id)
{
    anchor = id;
    focus = id;
    ids = { id };
}

void TranscriptSelection::extend(const QUuid &id, const QList<QUuid> &orderedIds)
{
    const qsizetype anchorPosition = anchor ? positionOf(orderedIds, *anchor) : -1;
    const qsizetype targetPosition = positionOf(orderedIds, id);
    if (anchorPosition < 0 || targetPosition < 0) {
        select(id);
        return;
    }
    // Selecting upwards works too: anchor at 4 and target at 2 gives 2 to 4. std::minmax returns
    // references, so both arguments must be named variables.
    const auto [first, last] = std::minmax(anchorPosition, targetPosition);
    ids.clear();
    for (qsizetype position = first; position <= last; ++position)
        ids.insert(orderedIds.at(position));
    // The anchor stays put, so the next extension pivots on the same line and can shrink the range
    // again.
    focus = id;
}

void TranscriptSelection::toggle(const QUuid &id, const QList<QUuid> &orderedIds)
{
    if (!ids.contains(id)) {
        ids.insert(id);
        anchor = id;
        focus = id;
        return;
    }
    ids.remove(id);
    if (ids.isEmpty()) {
        anchor.reset();
        focus.reset();
        return;
    }
    if (focus == id) {
        // The parameter hides the method of the same name, hence the explicit this. With A, C and
        // D selected and the focus on D, removing D moves the focus to C, the last one still
        // shown.
        const QList<QUuid> remaining = this->orderedIds(orderedIds);
        focus = remaining.isEmpty() ? anyOf(ids) : std::optional<QUuid>(remaining.last());
    }
    // Must follow the focus repair, since the anchor takes over the repaired value.
    if (anchor == id)
        anchor = focus;
}

std::optional<QUuid> TranscriptSelection::move(qint64 step, const QList<QUuid> &orderedIds, bool extending)
{
    if (orderedIds.isEmpty())
        return std::nullopt;
    const qsizetype focusPosition = focus ? positionOf(orderedIds, *focus) : -1;
    if (focusPosition < 0) {
        // There is no position to extend from, so this selects a single line even when extending.
        const QUuid target = step > 0 ? orderedIds.first() : orderedIds.last();
        select(target);
        return target;
    }
    qint64 targetPosition = 0;
    // A step that overflows is as far outside the list as any other.
    if (__builtin_add_overflow(qint64(focusPosition), step, &targetPosition) || targetPosition < 0
        || targetPosition >= orderedIds.size())
        return std::nullopt;
    const QUuid target = orderedIds.at(qsizetype(targetPosition));
    if (extending)
        extend(target, orderedIds);
    else
        select(target);
    return target;
}

void TranscriptSelection::collapseToFocus()
{
    if (!focus)
        return;
    // The focus line need not have been selected, as after a prune; it becomes the selection here.
    anchor = focus;
    ids = { *focus };
}

void TranscriptSelection::prune(const QSet<QUuid> &keeping)
{
    ids.intersect(keeping);
    // Anchor and focus stay while their lines still exist, even when those lines are no longer selected.
    if (focus && !keeping.contains(*focus))
        focus.reset();
    if (anchor && !keeping.contains(*anchor))
        anchor.reset();
    // The focus is repaired before the anchor because the anchor falls back to it.
    if (!focus)
        focus = anyOf(ids);
    if (!anchor)
        anchor = focus;
    // With nothing selected, anchor and focus are dropped even if their lines still exist.
    if (ids.isEmpty()) {
        anchor.reset();
        focus.reset();
    }
}

void TranscriptSelection::clear()
{
    *this = TranscriptSelection();
}
