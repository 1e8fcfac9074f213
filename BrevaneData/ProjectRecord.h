#pragma once

#include "SqliteConnection.h"

#include <BrevaneModel/Project.h>

#include <optional>

// The one row of table `project`. The table has no key: saving replaces whatever rows it holds.
class ProjectRecord
{
public:
    ProjectRecord() = delete;

    static std::optional<Project> fetch(SqliteConnection &db);
    static void save(SqliteConnection &db, const Project &project);
};
