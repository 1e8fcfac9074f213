/*
 * Loads and stores the project row; reads and bound values go by position, so they must follow the
 * SQL's column order.
 */
#include "ProjectRecord.h"

#include "RowReader.h"
#include "RowWriter.h"

std::optional<Project> ProjectRecord::fetch(SqliteConnection &db)
{
    CachedStatement select = db.cached(R"(SELECT "title", "notes", "settings" FROM "project" LIMIT 1)");
    // An empty table gives nothing, not a blank project.
    if (!select->step())
        return std::nullopt;
    RowReader row(*select, "project");
    Project project;
    project.title = row.text();
    project.notes = row.text();
    project.settings = row.json(&Project::decodeSettings);
    return project;
}

void ProjectRecord::save(SqliteConnection &db, const Project &project)
{
    // Encoded before the delete, so a failure here leaves the old row.
    const QByteArray settings = Project::encodeSettings(project.settings);
    db.execute(R"(DELETE FROM "project")");
    CachedStatement insert = db.cached(R"(INSERT INTO "project" ("title", "notes", "settings") VALUES (?, ?, ?))");
    RowWriter(*insert).text(project.title).text(project.notes).utf8(settings);
    insert->execute();
}
