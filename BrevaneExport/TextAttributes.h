#pragma once

#include <optional>

// The attribute set of one run of a styled document. A default-constructed set is an unstyled run: it takes
// the document writer's default font and colour and has no paragraph indent.
struct TextAttributes
{
    std::optional<double> pointSize; // absent: the writer's default font
    bool bold = false;
    bool italic = false;
    std::optional<double> greyLevel; // 0 black … 1 white; absent: the default text colour
    std::optional<double> indentPoints; // head and first-line indent of the run's paragraph

    static TextAttributes systemFont(double pointSize);
    static TextAttributes boldSystemFont(double pointSize);
    static TextAttributes italicSystemFont(double pointSize);

    TextAttributes withGrey(double level) const;
    // 20 points per level from depth 1 on; depth 0 or less leaves the set without a paragraph indent.
    TextAttributes indentedForDepth(int depth) const;

    bool operator==(const TextAttributes &) const = default;
};
