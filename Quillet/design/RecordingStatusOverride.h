#pragma once

#include "RecordingProgressChecklist.h"

#include <QString>

#include <optional>

// The live status the project window shows for a recording in place of its stored one: a run's progress while
// it reports, or the mark of a run that was cut off. The window keeps it; the sidebar row, the processing pane
// and the status pill draw it.
class RecordingStatusOverride
{
public:
    enum class Kind { progress = 1, interrupted };

    static RecordingStatusOverride progress(const QString &text, std::optional<QString> detail = std::nullopt,
                                            std::optional<double> fraction = std::nullopt,
                                            std::optional<RecordingProgressChecklist> checklist = std::nullopt)
    {
        return RecordingStatusOverride(Kind::progress, text, std::move(detail), fraction, std::move(checklist));
    }
    static RecordingStatusOverride interrupted()
    {
        return RecordingStatusOverride(Kind::interrupted, {}, std::nullopt, std::nullopt, std::nullopt);
    }

    Kind kind() const { return m_kind; }
    const QString &text() const { return m_text; }
    const std::optional<QString> &detail() const { return m_detail; }
    const std::optional<double> &fraction() const { return m_fraction; }
    const std::optional<RecordingProgressChecklist> &checklist() const { return m_checklist; }

    bool operator==(const RecordingStatusOverride &) const = default;

private:
    RecordingStatusOverride(Kind kind, QString text, std::optional<QString> detail, std::optional<double> fraction,
                            std::optional<RecordingProgressChecklist> checklist)
        : m_kind(kind)
        , m_text(std::move(text))
        , m_detail(std::move(detail))
        , m_fraction(fraction)
        , m_checklist(std::move(checklist))
    { }

    Kind m_kind;
    QString m_text;
    std::optional<QString> m_detail;
    std::optional<double> m_fraction;
    std::optional<RecordingProgressChecklist> m_checklist;
};
