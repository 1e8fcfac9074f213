#pragma once

#include <QList>
#include <QString>

#include <array>
#include <optional>
#include <string_view>
#include <utility>

// Every enumeration of the model is stored by its case name exactly as spelled ("aiSuggested"), read back only
// from that exact, case-sensitive name, and listed in declaration order. Each enumeration's header specialises
// EnumCases with its table; these three functions then serve all of them:
//   rawValue(Finding::Status::needsMoreEvidence) == "needsMoreEvidence"
//   fromRawValue<Finding::Status>("Needs evidence") == std::nullopt
//   allCases<Finding::Status>() lists the cases in declaration order
template<typename E> struct EnumCases;

template<typename E> QString rawValue(E value)
{
    for (const auto &[candidate, name] : EnumCases<E>::table) {
        if (candidate == value)
            return QString::fromLatin1(name.data(), qsizetype(name.size()));
    }
    return {};
}

template<typename E> std::optional<E> fromRawValue(const QString &text)
{
    for (const auto &[candidate, name] : EnumCases<E>::table) {
        if (text == QLatin1String(name.data(), qsizetype(name.size())))
            return candidate;
    }
    return std::nullopt;
}

template<typename E> QList<E> allCases()
{
    QList<E> cases;
    for (const auto &entry : EnumCases<E>::table)
        cases.append(entry.first);
    return cases;
}
