#pragma once

#include "ProjectSidebarItem.h"

#include <optional>

// A request from the menu to the project window: show a destination, or import a recording. Menu commands
// never reach into screens; the window consumes the request.
class ProjectCommand
{
public:
    enum class Kind { show = 1, importRecording };

    static ProjectCommand show(const ProjectSidebarItem &item) { return ProjectCommand(Kind::show, item); }
    static ProjectCommand importRecording() { return ProjectCommand(Kind::importRecording, std::nullopt); }

    Kind kind() const { return m_kind; }
    // The destination of a show command; absent for an import.
    const std::optional<ProjectSidebarItem> &item() const { return m_item; }

    bool operator==(const ProjectCommand &) const = default;

private:
    ProjectCommand(Kind kind, std::optional<ProjectSidebarItem> item)
        : m_kind(kind)
        , m_item(std::move(item))
    { }

    Kind m_kind;
    std::optional<ProjectSidebarItem> m_item;
};
