#pragma once

#include "Code.h"

#include <QList>
#include <QString>

#include <array>
#include <optional>
#include <variant>

// The rules behind coding from the keyboard: the digit keys 1–9 stand for the first nine codes in keyboard
// order, and the quick-code palette ranks codes for a typed query and offers to create one.
class QuickCode
{
public:
    QuickCode() = delete;

    // The palette row that creates a new code named after the typed query.
    struct Create
    {
        QString name;
        friend bool operator==(const Create &left, const Create &right) = default;
    };
    // A palette row: apply an existing Code, or Create a new one.
    using Item = std::variant<Code, Create>;

    static constexpr int digitKeyCount = 9;
    static const std::array<QString, 10> newCodePalette;

    // Oldest first; codes created at the same instant by name (the user's locale, case ignored), then by id text.
    static QList<Code> keyboardOrder(const QList<Code> &codes);
    // 1–9 for the first nine positions of `codes` (already in keyboard order), matched by id; absent otherwise.
    static std::optional<int> digit(const Code &code, const QList<Code> &codes);
    // Codes whose folded name contains the folded, trimmed query: names that begin with it, then names with a
    // word that begins with it, then the rest, each in keyboard order; then a Create row unless a folded name
    // equals the query exactly. A blank query lists every code and offers no Create row.
    static QList<Item> items(const QString &query, const QList<Code> &codes);
    // The colour of a new code, cycling through newCodePalette by the number of codes that existed before it.
    static QString newCodeColorHex(qsizetype existingCodeCount);
};
