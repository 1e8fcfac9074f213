/*
 * Rebuilds passages from coded excerpts and renders a passage as text. group sorts positions by
 * recording and line, then walks them once, extending the open passage of each recording and code
 * or starting a new one. joinedText works on its own from speaker and text pairs, and neither
 * function keeps anything between calls.
 */
#include "PassageGrouping.h"

#include "TextService.h"

#include <QHash>

#include <algorithm>
#include <numeric>
#include <tuple>
#include <utility>

QList<QList<qsizetype>> PassageGrouping::group(const QList<Item> &items)
{
    QHash<QUuid, qsizetype> recordingRank;
    for (const Item &item : items) {
        if (!recordingRank.contains(item.recordingId))
            recordingRank.insert(item.recordingId, recordingRank.size());
    }

    QList<qsizetype> positions(items.size());
    std::iota(positions.begin(), positions.end(), qsizetype(0));
    // std::sort is not stable; the position as last part of the tuple keeps excerpts of the same
    // line in input order.
    std::sort(positions.begin(), positions.end(), [&](qsizetype left, qsizetype right) {
        const Item &a = items.at(left);
        const Item &b = items.at(right);
        return std::tuple(recordingRank.value(a.recordingId), a.lineNumber, left)
            < std::tuple(recordingRank.value(b.recordingId), b.lineNumber, right);
    });

    struct OpenPassage
    {
        qsizetype group;
        qint64 lastOrder;
    };
    QHash<std::pair<QUuid, QUuid>, OpenPassage> open;
    QList<QList<qsizetype>> groups;
    for (const qsizetype position : positions) {
        const Item &item = items.at(position);
        if (!item.isWholeSegment) {
            groups.append(QList<qsizetype> { position });
            continue;
        }
        const std::pair key(item.recordingId, item.codeId);
        const auto found = open.find(key);
        if (found != open.end() && found->lastOrder + 1 == item.lineNumber) {
            groups[found->group].append(position);
            found->lastOrder = item.lineNumber;
        } else if (found != open.end() && found->lastOrder == item.lineNumber) {
            // The same line coded again with the same code joins the passage, which still ends at
            // that line.
            groups[found->group].append(position);
        } else {
            groups.append(QList<qsizetype> { position });
            // Replaces the passage open under this key. The items are sorted, so no later one
            // could have continued it.
            open.insert(key, OpenPassage { groups.size() - 1, item.lineNumber });
        }
    }
    return groups;
}

QString PassageGrouping::joinedText(const QList<Part> &parts)
{
    QList<Part> trimmed;
    QStringList distinctSpeakers;
    for (const Part &part : parts) {
        trimmed.append(Part { part.speaker, TextService::trimmed(part.text) });
        // An empty speaker counts as a name of its own, so one named and one unnamed part already
        // make two speakers.
        const bool known = std::any_of(distinctSpeakers.begin(), distinctSpeakers.end(), [&](const QString &name) {
            return TextService::canonicallyEqual(name, part.speaker);
        });
        if (!known)
            distinctSpeakers.append(part.speaker);
    }

    if (distinctSpeakers.size() < 2) {
        QStringList texts;
        for (const Part &part : trimmed) {
            if (!part.text.isEmpty())
                texts.append(part.text);
        }
        return texts.join(u' ');
    }

    QList<Part> turns;
    for (const Part &part : trimmed) {
        if (part.text.isEmpty())
            continue;
        // Blank parts are gone by now, so A "yes", B "", A "no" becomes the single line "A: yes
        // no".
        if (!turns.isEmpty() && TextService::canonicallyEqual(turns.last().speaker, part.speaker))
            turns.last().text += u' ' + part.text;
        else
            turns.append(part);
    }
    QStringList lines;
    for (const Part &turn : turns)
        lines.append(turn.speaker.isEmpty() ? turn.text : turn.speaker + QStringLiteral(": ") + turn.text);
    return lines.join(u'\n');
}
