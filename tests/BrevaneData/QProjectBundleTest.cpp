/*
 * Exercises a project package on disk: creating it, opening it, refusing what cannot be opened,
 * locking it between processes, clearing leftover media folders and resolving paths inside it.
 * Most tests create a package in a temporary folder, damage or replace one file, open it again,
 * and compare the error or the bytes left behind. Substitute file systems stand for a failing
 * write or an unwritable disk. A living bundle holds the package's lock and connection, so the
 * scopes that end a bundle or a queue before the next open are part of each test.
 */
#include <BrevaneData/FileSystemError.h>
#include <BrevaneData/ProjectReadOnlyError.h>
#include <BrevaneData/QProjectBundle.h>
#include <BrevaneData/QProjectBundleError.h>
#include <BrevaneData/SqliteConnection.h>
#include <BrevaneData/SqliteError.h>

#include <BrevaneModel/CancellationToken.h>

#include <support/FileSizeLimit.h>
#include <support/OlderLargeDatabase.h>
#include <support/TemporaryFolder.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>

#include <gmock/gmock.h>

#include <chrono>
#include <future>
#include <thread>

using testing::ElementsAre;

namespace {

// Every call builds an equal value, so tests can compare what a database returns with a fresh
// call.
Project studyProject()
{
    return Project { QStringLiteral("Nurses on night shifts"),
                     QStringLiteral("Pilot study"),
                     { { QStringLiteral("studyFrame.scope"), QStringLiteral("Two wards") } } };
}

// A file that cannot be opened reads as empty, so a missing file and an empty one look alike;
// tests that must tell them apart also check existence or size.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Fails writing meta.json, the last step of a create.
class FailingMetaWrite : public ProjectFileSystem
{
public:
    // Everything else keeps its real behaviour, so the folder and database really exist when this
    // throws, and the cleanup has something to remove.
    void writeFileAtomically(const QString &path, const QByteArray &) const override
    {
        throw FileSystemError(QStringLiteral("The disk is full."), path);
    }
};

// A disk that tells the package it cannot be written, for the reason given: meaningful whoever runs the test,
// root included, whom no permission bit keeps out.
class UnwritableDisk : public ProjectFileSystem
{
public:
    explicit UnwritableDisk(ProjectReadOnlyError::Reason reason)
        : m_reason(reason)
    { }

    // Gives the same answer for any path, while the real files stay writable. An unchanged
    // database in these tests is therefore the work of the package code, not of the operating
    // system.
    std::optional<ProjectReadOnlyError::Reason> writeRefusal(const QString &) const override { return m_reason; }

private:
    ProjectReadOnlyError::Reason m_reason;
};

class QProjectBundleTest : public testing::Test
{
protected:
    // The bundle returned by create is a temporary that dies at the end of its statement, so the
    // package is closed and unlocked when the path comes back.
    QString createPackage()
    {
        QProjectBundle::create(m_root, studyProject(), QStringLiteral("0.1.0"));
        return m_root;
    }

    // Catches this one error type only; any other exception escapes and fails the test. When
    // nothing is thrown it records a failure and returns a placeholder, so the caller's
    // comparisons can still run.
    template<typename Call> QProjectBundleError bundleErrorOf(Call call)
    {
        try {
            call();
        } catch (const QProjectBundleError &error) {
            return error;
        }
        ADD_FAILURE() << "no QProjectBundleError was thrown";
        return QProjectBundleError::metaFileMissing(QString());
    }

    // Has to be declared before m_root, whose initializer asks it for a path; members are
    // initialized in order of declaration.
    QuilletTest::TemporaryFolder m_folder;
    QString m_root = m_folder.filePath(QStringLiteral("Study.qproj"));
};

TEST_F(QProjectBundleTest, createMakesAPackageOfExactlyMetaDatabaseAndEmptyMediaFolder)
{
    const QProjectBundle bundle = QProjectBundle::create(m_root, studyProject(), QStringLiteral("0.1.0"));

    // The hidden lock file is in the list because the bundle above is still alive.
    EXPECT_THAT(QDir(m_root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name),
                ElementsAre(".project.lock", "media", "meta.json", "project.sqlite"));
    EXPECT_TRUE(QDir(m_root + QStringLiteral("/media")).isEmpty());
    const QString metaText = QString::fromUtf8(readAll(m_root + QStringLiteral("/meta.json")));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\{\n  \"appVersion\" : \"0\\.1\\.0\",\n  \"createdAt\" : "
                                                  "\"\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ\","
                                                  "\n  \"schemaVersion\" : 1\n\\}$"))
                    .match(metaText)
                    .hasMatch())
        << metaText.toStdString();
    EXPECT_EQ(bundle.database().fetchProject(), studyProject());
    EXPECT_EQ(bundle.rootURL(), m_root);
    EXPECT_EQ(bundle.meta().schemaVersion, 1);
}

TEST_F(QProjectBundleTest, createRefusesAnythingAlreadyAtThePathAndLeavesItAlone)
{
    // An empty folder is enough to be refused: the path only has to be taken, not hold a project.
    QDir().mkpath(m_root);
    const QProjectBundleError error
        = bundleErrorOf([&] { QProjectBundle::create(m_root, studyProject(), QStringLiteral("0.1.0")); });
    EXPECT_EQ(error, QProjectBundleError::bundleAlreadyExists(m_root));
    EXPECT_EQ(error.message(), QStringLiteral("A project already exists at ") + m_root + QLatin1Char('.'));
    EXPECT_TRUE(QDir(m_root).isEmpty());
}

TEST_F(QProjectBundleTest, createMakesMissingParentFolders)
{
    const QString nested = m_folder.filePath(QStringLiteral("a/b/Study.qproj"));
    QProjectBundle::create(nested, studyProject(), QStringLiteral("0.1.0"));
    EXPECT_TRUE(QFile::exists(nested + QStringLiteral("/meta.json")));
}

TEST_F(QProjectBundleTest, aCreateThatFailsPartWayRemovesWhatItMadeSoARetryWorks)
{
    // The parent folder "new" does not exist either, so the cleanup has to remove both levels that
    // the failed create made.
    const QString nested = m_folder.filePath(QStringLiteral("new/Study.qproj"));
    EXPECT_THROW(QProjectBundle::create(nested, studyProject(), QStringLiteral("0.1.0"), FailingMetaWrite()),
                 FileSystemError);
    EXPECT_FALSE(QFile::exists(m_folder.filePath(QStringLiteral("new"))));

    // This bundle stays open while the next line opens the package again, which works because both
    // handles belong to one process.
    const QProjectBundle bundle = QProjectBundle::create(nested, studyProject(), QStringLiteral("0.1.0"));
    EXPECT_EQ(QProjectBundle::open(nested).database().fetchProject(), studyProject());
}

TEST_F(QProjectBundleTest, openGivesBackTheMetaOfCreateToTheWholeSecond)
{
    const QProjectBundle created = QProjectBundle::create(m_root, studyProject(), QStringLiteral("0.1.0"));
    const QProjectBundle opened = QProjectBundle::open(m_root);
    QProjectMeta expected = created.meta();
    // The bundle from create keeps its time with milliseconds, while meta.json stores whole
    // seconds. A time ending in 00.250 has to become 00.000 here before the two can be equal.
    expected.createdAt = expected.createdAt.addMSecs(-expected.createdAt.time().msec());
    EXPECT_EQ(opened.meta(), expected);
    EXPECT_EQ(opened.database().fetchProject(), studyProject());
}

TEST_F(QProjectBundleTest, openOfSomethingWithoutMetaJsonNamesThePackageRoot)
{
    const QString emptyFolder = m_folder.filePath(QStringLiteral("Empty.qproj"));
    QDir().mkpath(emptyFolder);
    const QString plainFile = m_folder.writeFile(QStringLiteral("Plain.qproj"), "not a folder");
    // A folder without the file and a plain file in the folder's place give the same error. A path
    // where nothing exists gets a different one, bundleNotFound.
    for (const QString &path : { emptyFolder, plainFile }) {
        const QProjectBundleError error = bundleErrorOf([&] { QProjectBundle::open(path); });
        EXPECT_EQ(error, QProjectBundleError::metaFileMissing(path));
        EXPECT_EQ(error.message(),
                  path + QStringLiteral(" is missing meta.json, so it cannot be opened as a Brevane project."));
    }
}

TEST_F(QProjectBundleTest, openRefusesMetaJsonThatDoesNotRead)
{
    createPackage();
    // In order: no text, broken JSON, no appVersion, a schemaVersion given as a string, a time
    // with a fraction of a second, and a time without a zone. The last three are valid JSON, so
    // parsing alone would not catch them.
    const QByteArray cases[] = {
        "",
        "{ not json",
        R"({"createdAt": "2024-05-01T09:30:00Z", "schemaVersion": 1})",
        R"({"appVersion": "0.1.0", "createdAt": "2024-05-01T09:30:00Z", "schemaVersion": "1"})",
        R"({"appVersion": "0.1.0", "createdAt": "2024-05-01T09:30:00.250Z", "schemaVersion": 1})",
        R"({"appVersion": "0.1.0", "createdAt": "2024-05-01T09:30:00", "schemaVersion": 1})",
    };
    const QString prefix = m_root + QStringLiteral("'s meta.json could not be read (");
    for (const QByteArray &text : cases) {
        m_folder.writeFile(QStringLiteral("Study.qproj/meta.json"), text);
        const QProjectBundleError error = bundleErrorOf([&] { QProjectBundle::open(m_root); });
        EXPECT_EQ(error.errorCase(), QProjectBundleError::Case::metaFileCorrupt) << text.toStdString();
        EXPECT_EQ(error.path(), m_root);
        // The text between the brackets differs from case to case, so only the fixed start and end
        // are compared, and the reason only has to be there.
        EXPECT_TRUE(error.message().startsWith(prefix));
        EXPECT_TRUE(error.message().endsWith(QStringLiteral("), so it cannot be opened as a Brevane project.")));
        EXPECT_FALSE(error.reason().isEmpty());
    }
}

TEST_F(QProjectBundleTest, openAcceptsAnyLayoutAndExtraMembersButRefusesANewerSchema)
{
    createPackage();
    // Schema 0 is below the supported 1 and passes, the unknown member is ignored, and 11:30 at
    // +02:00 is read as 09:30 UTC.
    m_folder.writeFile(QStringLiteral("Study.qproj/meta.json"),
                       R"({"schemaVersion":0,"extra":true,"createdAt":"2024-05-01T11:30:00+02:00","appVersion":"9"})");
    const QProjectBundle opened = QProjectBundle::open(m_root);
    EXPECT_EQ(opened.meta().createdAt, QDateTime(QDate(2024, 5, 1), QTime(9, 30), Qt::UTC));
    EXPECT_EQ(opened.meta().schemaVersion, 0);

    m_folder.writeFile(QStringLiteral("Study.qproj/meta.json"),
                       R"({"appVersion": "9.0", "createdAt": "2024-05-01T09:30:00Z", "schemaVersion": 2})");
    const QProjectBundleError error = bundleErrorOf([&] { QProjectBundle::open(m_root); });
    EXPECT_EQ(error, QProjectBundleError::unsupportedSchemaVersion(2, 1));
    EXPECT_EQ(error.message(),
              QStringLiteral("This project was created by a newer version of Brevane (schema 2) than "
                             "this build supports (schema 1). Update Brevane to open it."));
}

TEST_F(QProjectBundleTest, openOfAPackageWhoseDatabaseIsMissingFailsAndCreatesNothing)
{
    createPackage();
    // SQLite by default creates a database file that is not there, so the check has to come before
    // the connection; the last line shows that no new file appeared.
    QFile::remove(m_root + QStringLiteral("/project.sqlite"));
    const QProjectBundleError error = bundleErrorOf([&] { QProjectBundle::open(m_root); });
    EXPECT_EQ(error, QProjectBundleError::databaseFileMissing(m_root));
    EXPECT_EQ(error.message(),
              m_root + QStringLiteral(" is missing project.sqlite, so it cannot be opened as a Brevane project."));
    EXPECT_FALSE(QFile::exists(m_root + QStringLiteral("/project.sqlite")));
}

TEST_F(QProjectBundleTest, openUpgradesAnOlderDatabaseInPlaceAndNeverRewritesMetaJson)
{
    createPackage();
    const QString databasePath = m_root + QStringLiteral("/project.sqlite");
    QFile::remove(databasePath);
    {
        // The inner scope closes this queue before the package is opened, so the open finds a
        // finished older database that nobody holds.
        DatabaseQueue queue(databasePath);
        BrevaneDatabase::migrator().migrate(queue, QStringLiteral("v4_code_hierarchy"));
    }
    const QByteArray metaBefore = readAll(m_root + QStringLiteral("/meta.json"));

    const QProjectBundle opened = QProjectBundle::open(m_root);
    const DatabaseMigrator migrator = BrevaneDatabase::migrator();
    EXPECT_EQ(migrator.appliedIdentifiers(*opened.database().dbQueue()), migrator.identifiers());
    // The replacement database never had a project saved in it, and bringing it up to date does
    // not invent one.
    EXPECT_FALSE(opened.database().fetchProject().has_value());
    EXPECT_EQ(readAll(m_root + QStringLiteral("/meta.json")), metaBefore);
}

TEST_F(QProjectBundleTest, openRefusalsNameTheProjectAndTheProblem)
{
    createPackage();
    const QString nowhere = m_folder.filePath(QStringLiteral("Nowhere.qproj"));
    QProjectBundleError error = bundleErrorOf([&] { QProjectBundle::open(nowhere); });
    EXPECT_EQ(error, QProjectBundleError::bundleNotFound(nowhere));
    EXPECT_EQ(error.message(),
              QStringLiteral("The project ") + nowhere
                  + QStringLiteral(" was not found. It may have been moved, renamed or deleted."));
    EXPECT_FALSE(QFileInfo::exists(nowhere));

    // These bytes lack the header of an SQLite file, so the failure comes from SQLite, whose words
    // end the message.
    m_folder.writeFile(QStringLiteral("Study.qproj/project.sqlite"), QByteArray(2048, 'x'));
    error = bundleErrorOf([&] { QProjectBundle::open(m_root); });
    EXPECT_EQ(error.errorCase(), QProjectBundleError::Case::databaseUnreadable);
    EXPECT_EQ(error.message(),
              QStringLiteral("The project ") + m_root
                  + QStringLiteral(" cannot be opened because its database (project.sqlite) is "
                                   "damaged or is not a project database. (SQLite: file is not a "
                                   "database)"));
    EXPECT_EQ(readAll(m_root + QStringLiteral("/project.sqlite")), QByteArray(2048, 'x'));
}

TEST_F(QProjectBundleTest, aZeroByteDatabaseIsRefusedAndLeftAsItWas)
{
    createPackage();
    const QString databasePath = m_root + QStringLiteral("/project.sqlite");
    // SQLite takes a zero-byte file for a new, empty database. Without a check of its own, open
    // would fill it with tables and show a blank study where the data had been.
    m_folder.writeFile(QStringLiteral("Study.qproj/project.sqlite"), QByteArray());
    const QByteArray metaBefore = readAll(m_root + QStringLiteral("/meta.json"));

    const QProjectBundleError error = bundleErrorOf([&] { QProjectBundle::open(m_root); });
    EXPECT_EQ(error, QProjectBundleError::databaseFileEmpty(m_root));
    EXPECT_TRUE(error.message().contains(QStringLiteral("is empty"))) << error.message().toStdString();
    EXPECT_EQ(QFileInfo(databasePath).size(), 0);
    EXPECT_EQ(readAll(m_root + QStringLiteral("/meta.json")), metaBefore);
    // No lock file is listed: a refused open gives the lock back and leaves no other file behind.
    EXPECT_THAT(QDir(m_root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name),
                ElementsAre("media", "meta.json", "project.sqlite"));
}

TEST_F(QProjectBundleTest, aPackageThatCannotBeWrittenOpensForReadingAndRefusesChangesSayingWhy)
{
    using Reason = ProjectReadOnlyError::Reason;
    const struct
    {
        Reason reason;
        const char *why;
    } rows[] = {
        { Reason::databaseFileReadOnly, ": its database file (project.sqlite) is marked read-only, so" },
        { Reason::noPermission, ": you don't have permission to change its files, so" },
        { Reason::readOnlyVolume, ": the disk it is on is mounted read-only, so" },
        { Reason::unknown, "\u201D is read-only, so changes" },
    };
    createPackage();
    const QString databasePath = m_root + QStringLiteral("/project.sqlite");
    const QByteArray databaseBefore = readAll(databasePath);
    // Each bundle ends with its pass, so the next reason meets a package that is closed again.
    for (const auto &row : rows) {
        const UnwritableDisk disk(row.reason);
        const QProjectBundle bundle = QProjectBundle::open(m_root, disk);
        ASSERT_TRUE(bundle.readOnly()) << row.why;
        EXPECT_EQ(bundle.readOnly()->reason(), row.reason);
        // Reading has to go on working; only changes are refused.
        EXPECT_EQ(bundle.database().fetchProject()->title, studyProject().title);

        Project renamed = studyProject();
        renamed.title = QStringLiteral("Renamed");
        try {
            // If this returns, the next line records the failure; otherwise the handler checks
            // that the error names the package and gives this row's reason.
            bundle.database().saveProject(renamed);
            ADD_FAILURE() << "the change was not refused: " << row.why;
        } catch (const ProjectReadOnlyError &error) {
            EXPECT_THAT(error.message().toStdString(), testing::StartsWith("\u201CStudy.qproj\u201D is read-only"));
            EXPECT_THAT(error.message().toStdString(), testing::HasSubstr(row.why));
            EXPECT_EQ(error.path(), m_root);
        }
    }
    // Nothing reached the file: not the change, not a journal or migration.
    EXPECT_EQ(readAll(databasePath), databaseBefore);
    EXPECT_EQ(QProjectBundle::open(m_root).database().fetchProject()->title, studyProject().title);
    // The refusal belongs to the file system passed to that open. The same package opened through
    // the real one carries no mark of it.
    EXPECT_FALSE(QProjectBundle::open(m_root).readOnly());
}

TEST_F(QProjectBundleTest, anOlderPackageThatCannotBeWrittenOpensForReadingWhenItLacksOnlyLookups)
{
    const struct
    {
        const char *lastMigration;
        bool opens;
    } rows[] = {
        { "v11_synthesis_candidates", true },
        { "v12_recording_lookups", true },
        { "v4_code_hierarchy", false },
    };
    const QString databasePath = m_root + QStringLiteral("/project.sqlite");
    const DatabaseMigrator migrator = BrevaneDatabase::migrator();
    const UnwritableDisk disk(ProjectReadOnlyError::Reason::noPermission);
    for (const auto &row : rows) {
        SCOPED_TRACE(row.lastMigration);
        // The package is rebuilt for each row, because the previous row left a database at another
        // migration.
        QDir(m_root).removeRecursively();
        createPackage();
        QFile::remove(databasePath);
        QStringList applied;
        {
            auto queue = std::make_shared<DatabaseQueue>(databasePath);
            migrator.migrate(*queue, QString::fromUtf8(row.lastMigration));
            // asIs works on the database without applying the remaining migrations, so a project
            // can be saved at this older state; the row at v4 would otherwise not need an update.
            BrevaneDatabase::asIs(queue).saveProject(studyProject());
            applied = migrator.appliedIdentifiers(*queue);
        }
        const QByteArray databaseBefore = readAll(databasePath);

        if (row.opens) {
            const QProjectBundle bundle = QProjectBundle::open(m_root, disk);
            ASSERT_TRUE(bundle.readOnly());
            EXPECT_EQ(bundle.database().fetchProject()->title, studyProject().title);
            // This read has to give a result without the lookups, if more slowly.
            EXPECT_TRUE(bundle.database().fetchExcerpts().isEmpty());
            // The list is the one recorded before the open, so a read-only open applied nothing.
            EXPECT_EQ(migrator.appliedIdentifiers(*bundle.database().dbQueue()), applied);
            EXPECT_THROW(bundle.database().saveProject(studyProject()), ProjectReadOnlyError);
        } else {
            const QProjectBundleError error = bundleErrorOf([&] { QProjectBundle::open(m_root, disk); });
            EXPECT_EQ(error.errorCase(), QProjectBundleError::Case::readOnlyNeedsUpdate);
            EXPECT_EQ(error.message(),
                      QStringLiteral("\u201CStudy.qproj\u201D is read-only: you don't have permission to change its "
                                     "files, so changes to this project can't be saved. It was made by an earlier "
                                     "version and has to be updated before it can be opened, which changes its "
                                     "files. Copy the project to a folder you can write to and open it once "
                                     "there."));
        }
        // Holds for both outcomes: neither reading nor refusing may change a byte.
        EXPECT_EQ(readAll(databasePath), databaseBefore);
    }
    // Where it can be written, the same package is brought up to date.
    const QProjectBundle writable = QProjectBundle::open(m_root);
    EXPECT_EQ(migrator.appliedIdentifiers(*writable.database().dbQueue()), migrator.identifiers());
}

TEST_F(QProjectBundleTest, aPackageOpenedAgainAfterItsFilesChangedModeGetsAConnectionOfTheNewMode)
{
    createPackage();
    Project renamed = studyProject();
    renamed.title = QStringLiteral("Renamed");
    const UnwritableDisk disk(ProjectReadOnlyError::Reason::noPermission);

    // This handle stays alive while the next line opens the same package for writing, so the open
    // cannot simply reuse the connection the process already has.
    const QProjectBundle readOnly = QProjectBundle::open(m_root, disk);
    const QProjectBundle writable = QProjectBundle::open(m_root);
    ASSERT_FALSE(writable.readOnly());
    writable.database().saveProject(renamed);
    // A further open in the same mode does share: both bundles point to the very same queue.
    EXPECT_EQ(QProjectBundle::open(m_root).database().dbQueue(), writable.database().dbQueue());

    // The other direction matters as much: a writable connection is alive at this moment, and
    // handing it out here would let the saves below through.
    const QProjectBundle readOnlyAgain = QProjectBundle::open(m_root, disk);
    ASSERT_TRUE(readOnlyAgain.readOnly());
    EXPECT_THROW(readOnlyAgain.database().saveProject(studyProject()), ProjectReadOnlyError);
    // The first read-only handle keeps its mode although writable handles were opened after it.
    EXPECT_THROW(readOnly.database().saveProject(studyProject()), ProjectReadOnlyError);
    EXPECT_EQ(QProjectBundle::open(m_root).database().fetchProject()->title, renamed.title);
}

TEST_F(QProjectBundleTest, aDatabaseLackingATableOrColumnTheStoreReadsIsRefusedAtOpen)
{
    const struct
    {
        const char *lastMigration;
        const char *damage;
        const char *lacks;
    } rows[] = {
        { "v13_analysis_lookups", R"(DROP TABLE "segment")", "the table \u201Csegment\u201D" },
        { "v13_analysis_lookups", R"(ALTER TABLE "finding_evidence" DROP COLUMN "role")",
          "the column \u201Crole\u201D of the table \u201Cfinding_evidence\u201D" },
        // Migrating it would fail on the missing table too, in SQLite's words.
        { "v10_memo_research_questions", R"(DROP TABLE "segment")", "the table \u201Csegment\u201D" },
    };
    const QString databasePath = m_root + QStringLiteral("/project.sqlite");
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.lastMigration) + ": " + row.damage);
        QDir(m_root).removeRecursively();
        createPackage();
        QFile::remove(databasePath);
        {
            DatabaseQueue queue(databasePath);
            BrevaneDatabase::migrator().migrate(queue, QString::fromUtf8(row.lastMigration));
            // The damage is done after the migration and in the same scope, so the queue is closed
            // before the bytes are recorded.
            queue.inDatabase([&](SqliteConnection &db) { db.execute(row.damage); });
        }
        const QByteArray databaseBefore = readAll(databasePath);
        const QString expected = QStringLiteral("The project ") + m_root
            + QStringLiteral(" cannot be opened because its database (project.sqlite) is damaged: it lacks ")
            + QString::fromUtf8(row.lacks) + QStringLiteral(". Open the project from a complete copy or backup.");

        const UnwritableDisk readOnly(ProjectReadOnlyError::Reason::readOnlyVolume);
        // The cast gives both entries one pointer type, which the braced list needs. A writable
        // and a read-only open have to refuse with the same error.
        for (const ProjectFileSystem *disk :
             { &ProjectFileSystem::standard(), static_cast<const ProjectFileSystem *>(&readOnly) }) {
            const QProjectBundleError error = bundleErrorOf([&] { QProjectBundle::open(m_root, *disk); });
            EXPECT_EQ(error, QProjectBundleError::databaseIncomplete(m_root, { QString::fromUtf8(row.lacks) }));
            EXPECT_EQ(error.message(), expected);
        }
        // Neither open may have begun a migration or repaired anything.
        EXPECT_EQ(readAll(databasePath), databaseBefore);
    }
}

// Quitting, or giving an open up, while a large study's database is brought up to date: the update under way stops
// at once and rolls back, the package stays a consistent earlier version, and the next open finishes the update.
TEST_F(QProjectBundleTest, anOpenGivenUpWhileTheDatabaseIsUpdatedStopsAtASafePointAndOpensLater)
{
    createPackage();
    const QString databasePath = m_root + QStringLiteral("/project.sqlite");
    // Enough lines that building their lookup takes many steps of SQLite's machine.
    constexpr int lines = 20'000;
    QuilletTest::writeOlderLargeDatabase(databasePath, lines);
    // The queue is owned by a temporary and closes at the end of the statement, before the open
    // that is to be stopped.
    BrevaneDatabase::asIs(std::make_shared<DatabaseQueue>(databasePath)).saveProject(studyProject());
    // Opens its own queue on each call, so it reports what is stored in the file and not what some
    // bundle believes.
    const auto appliedMigrations = [&] {
        DatabaseQueue queue(databasePath);
        return BrevaneDatabase::migrator().appliedIdentifiers(queue);
    };
    const QStringList before = appliedMigrations();

    // Cancelled before the open starts, so the update is stopped without any timing between
    // threads.
    CancellationToken givenUp;
    givenUp.cancel();
    const QProjectBundleError stopped
        = bundleErrorOf([&] { QProjectBundle::open(m_root, ProjectFileSystem::standard(), &givenUp); });
    EXPECT_EQ(stopped, QProjectBundleError::openStopped(m_root));
    // The same list as before: an update that was stopped left no migration recorded as applied.
    EXPECT_EQ(appliedMigrations(), before);

    const QProjectBundle opened = QProjectBundle::open(m_root);
    EXPECT_EQ(appliedMigrations(), BrevaneDatabase::migrator().identifiers());
    EXPECT_EQ(opened.database().fetchProject(), studyProject());
    // INDEXED BY makes SQLite refuse the statement when that index does not exist. The count
    // therefore proves that the lookup was built in the second open, as well as that all 20,000
    // lines survived.
    const qint64 stored = opened.database().dbQueue()->read([](SqliteConnection &db) {
        SqliteStatement count
            = db.prepare(R"(SELECT COUNT(*) FROM "segment" INDEXED BY "segment_recordingId_orderIndex")");
        count.step();
        return count.integer(0);
    });
    EXPECT_EQ(stored, lines);
}

// What an import leaves when its process ends between the copy and the recording's row (a quit that could not wait
// for a stalled share, a crash): media/<id>/ with the copy, and no row.
class LeftoverMediaTest : public QProjectBundleTest
{
protected:
    // Upper case and no braces is the form the package uses; a folder named by a lower-case id is
    // not taken for a recording's.
    static QString folderOf(const QUuid &id) { return id.toString(QUuid::WithoutBraces).toUpper(); }

    // Writes the file together with its folders and returns the file's path, so a caller that
    // wants the folder has to take the parent.
    QString mediaFile(const QString &folder)
    {
        return m_folder.writeFile(QStringLiteral("Study.qproj/media/") + folder + QStringLiteral("/original.wav"),
                                  "RIFF");
    }

    // The stored path is relative to the package and matches folderOf, so by default a recording's
    // id and its path name the same folder; a test can change the path to separate them.
    static Recording recordingIn(const QUuid &id)
    {
        Recording recording;
        recording.id = id;
        recording.displayName = QStringLiteral("Ward A");
        recording.originalRelpath = QStringLiteral("media/") + folderOf(id) + QStringLiteral("/original.wav");
        recording.createdAt = QDateTime::currentDateTimeUtc();
        recording.updatedAt = recording.createdAt;
        return recording;
    }
};

TEST_F(LeftoverMediaTest, anOpenThatTakesThePackageRemovesTheMediaFoldersOfNoRecordingAndNothingElse)
{
    const QUuid stored = QUuid::createUuid();
    const QUuid elsewhere = QUuid::createUuid();
    // Named by the row's stored path rather than by its id.
    const QUuid named = QUuid::createUuid();
    {
        // The bundle has to end with this scope: only an open that takes the package anew clears
        // leftovers.
        const QProjectBundle bundle = QProjectBundle::create(m_root, studyProject(), QStringLiteral("0.1.0"));
        bundle.database().insertRecording(recordingIn(stored));
        // This recording's own id has no folder, and the folder its path names matches no id.
        // Judging by ids alone would delete that copy.
        Recording moved = recordingIn(QUuid::createUuid());
        moved.originalRelpath = QStringLiteral("media/") + folderOf(named) + QStringLiteral("/original.wav");
        bundle.database().insertRecording(moved);
    }
    // The target lies beside the package, and the link to it bears a fresh id, so by name it looks
    // exactly like a leftover. Following it would delete files that are not the project's.
    const QString outside = m_folder.writeFile(folderOf(elsewhere) + QStringLiteral("/original.wav"), "RIFF");
    const QString link = m_root + QStringLiteral("/media/") + folderOf(QUuid::createUuid());
    ASSERT_TRUE(QFile::link(QFileInfo(outside).absolutePath(), link));
    const struct
    {
        const char *what;
        QString path;
        bool stays;
    } rows[] = {
        { "a copy with no row", mediaFile(folderOf(QUuid::createUuid())), false },
        { "an empty folder with no row", QFileInfo(mediaFile(folderOf(QUuid::createUuid()))).absolutePath(), false },
        { "a recording's copy", mediaFile(folderOf(stored)), true },
        { "the folder a row's path names", mediaFile(folderOf(named)), true },
        { "a file directly in media", m_folder.writeFile(QStringLiteral("Study.qproj/media/notes.txt"), "notes"),
          true },
        { "a folder not named as a recording's", mediaFile(QStringLiteral("interviews")), true },
        { "a folder named by a lower-case id", mediaFile(QUuid::createUuid().toString(QUuid::WithoutBraces)), true },
        { "a link named as a recording's folder", link, true },
        { "what the link points at", outside, true },
        { "the database", m_root + QStringLiteral("/project.sqlite"), true },
    };
    // The empty folder's file goes before the open: only the folder is left.
    QFile::remove(rows[1].path + QStringLiteral("/original.wav"));

    const QProjectBundle opened = QProjectBundle::open(m_root);
    for (const auto &row : rows) {
        // exists() follows a link and is false when its target is gone, so isSymLink() is needed
        // to see the link itself.
        const QFileInfo entry(row.path);
        EXPECT_EQ(entry.exists() || entry.isSymLink(), row.stays) << row.what;
    }
    EXPECT_EQ(opened.database().fetchAllRecordings().size(), 2);
}

TEST_F(LeftoverMediaTest, aLeftoverStaysWhileThePackageCannotBeWrittenOrThisProcessAlreadyHoldsIt)
{
    createPackage();
    const QString leftover = mediaFile(folderOf(QUuid::createUuid()));
    const QByteArray databaseBefore = readAll(m_root + QStringLiteral("/project.sqlite"));
    {
        // A package that cannot be written has to be left exactly as found, so this open may not
        // clear anything.
        const UnwritableDisk disk(ProjectReadOnlyError::Reason::readOnlyVolume);
        const QProjectBundle readOnly = QProjectBundle::open(m_root, disk);
        ASSERT_TRUE(readOnly.readOnly());
    }
    EXPECT_TRUE(QFileInfo::exists(leftover));
    EXPECT_EQ(readAll(m_root + QStringLiteral("/project.sqlite")), databaseBefore);

    {
        // The first handle of this process takes the package, and that is when the leftover goes.
        const QProjectBundle held = QProjectBundle::open(m_root);
        EXPECT_FALSE(QFileInfo::exists(leftover));
        // An import of this process copying while the window opens the package again: its row comes after the copy.
        const QString copying = mediaFile(folderOf(QUuid::createUuid()));
        // The process already holds the package, so this open clears nothing. Otherwise it would
        // delete a copy whose row is still to be written.
        const QProjectBundle again = QProjectBundle::open(m_root);
        EXPECT_TRUE(QFileInfo::exists(copying));
    }
    // Once every handle is gone, the next open takes the package anew; the copy's process is over by then.
    QProjectBundle::open(m_root);
    EXPECT_TRUE(QDir(m_root + QStringLiteral("/media")).isEmpty());
}

// Another process on the package: a real process (it only has to be alive) named in a lock file written exactly
// as QLockFile writes its own.
class PackageLockTest : public QProjectBundleTest
{
protected:
    // The package is created and closed before any foreign lock is written. The check in here is
    // an EXPECT because ASSERT returns from the function, which a constructor does not allow.
    PackageLockTest()
    {
        createPackage();
        other.start(QStringLiteral("sleep"), { QStringLiteral("60") });
        EXPECT_TRUE(other.waitForStarted());
    }

    // Waiting after the kill lets the child be collected before its QProcess object is destroyed.
    ~PackageLockTest() override
    {
        other.kill();
        other.waitForFinished();
    }

    // Takes a genuine lock in another file to get the current format, then changes the first two
    // lines to the other process's number and name. The host line is kept, since a process number
    // can be checked only on its own machine. The remaining lines are copied as they are.
    void lockAsOtherProcess()
    {
        QLockFile model(m_folder.filePath(QStringLiteral("model.lock")));
        ASSERT_TRUE(model.tryLock(0));
        QList<QByteArray> lines = readAll(m_folder.filePath(QStringLiteral("model.lock"))).split('\n');
        // Guards the three indexes used below.
        ASSERT_GE(lines.size(), 3);
        lines[0] = QByteArray::number(other.processId());
        lines[1] = "sleep";
        host = QString::fromUtf8(lines[2]);
        m_folder.writeFile(QStringLiteral("Study.qproj/.project.lock"), lines.join('\n'));
    }

    QProcess other;
    QString host;
};

TEST_F(PackageLockTest, aSecondProcessIsToldTheProjectIsOpenElsewhereUntilTheFirstEnds)
{
    lockAsOtherProcess();
    const QByteArray databaseBefore = readAll(m_root + QStringLiteral("/project.sqlite"));
    const QProjectBundleError error = bundleErrorOf([&] { QProjectBundle::open(m_root); });
    EXPECT_EQ(error.errorCase(), QProjectBundleError::Case::openElsewhere);
    EXPECT_EQ(error.message(),
              QStringLiteral("The project %1 is open elsewhere (sleep, process %2 on %3). Close it "
                             "there, then open it again.")
                  .arg(m_root)
                  .arg(other.processId())
                  .arg(host));
    EXPECT_EQ(readAll(m_root + QStringLiteral("/project.sqlite")), databaseBefore);
    // No write-ahead log appeared beside the database, so the refusal left no trace of a
    // connection.
    EXPECT_FALSE(QFileInfo::exists(m_root + QStringLiteral("/project.sqlite-wal")));

    // The holder ended without unlocking (a crash): its lock is stale and the next open takes it over.
    other.kill();
    // kill() only sends the signal. Until the child has ended and been collected its number still
    // names a process, and the lock would not yet count as stale.
    other.waitForFinished();
    EXPECT_EQ(QProjectBundle::open(m_root).database().fetchProject(), studyProject());
}

TEST_F(PackageLockTest, handlesOfThisProcessShareTheLockUntilTheLastIsGone)
{
    {
        const QProjectBundle first = QProjectBundle::open(m_root);
        const QProjectBundle second = QProjectBundle::open(m_root);
        EXPECT_TRUE(QFileInfo::exists(m_root + QStringLiteral("/.project.lock")));
        {
            // Copying and dropping a handle must not release the lock while first and second are
            // alive; it goes only after both have left the outer scope.
            const QProjectBundle copy = first;
        }
        EXPECT_TRUE(QFileInfo::exists(m_root + QStringLiteral("/.project.lock")));
    }
    EXPECT_FALSE(QFileInfo::exists(m_root + QStringLiteral("/.project.lock")));
}

// Works on bare connections without a package: two connections of one process compete for the same
// file.
TEST(SqliteConnectionTest, aWriterWaitsForAnotherConnectionsTransactionInsteadOfFailingAtOnce)
{
    QuilletTest::TemporaryFolder folder;
    const QString path = folder.filePath(QStringLiteral("busy.sqlite"));
    SqliteConnection holder(path);
    holder.execute("CREATE TABLE t (x INTEGER)");
    SqliteConnection waiter(path);

    // IMMEDIATE takes the write lock at once instead of at the first write, so the file is surely
    // busy for any other writer.
    holder.execute("BEGIN IMMEDIATE");
    holder.execute("INSERT INTO t VALUES (1)");
    std::promise<void> started;
    std::thread other([&] {
        started.set_value();
        // Long enough that the waiter meets a busy database, far shorter than its patience.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        holder.execute("COMMIT");
    });
    // Returns once the thread runs, so its 300 milliseconds begin at about the moment the waiter
    // tries to write. From here on only that thread uses the holder.
    started.get_future().wait();
    // Blocks until the commit and then succeeds; a connection that did not wait would get a busy
    // error from SQLite.
    EXPECT_NO_THROW(waiter.execute("INSERT INTO t VALUES (2)"));
    // A thread object destroyed before it is joined ends the program, and the thread still refers
    // to locals of this test.
    other.join();
}

TEST_F(QProjectBundleTest, pathsInsideThePackage)
{
    const QProjectBundle bundle = QProjectBundle::create(m_root, studyProject(), QStringLiteral("0.1.0"));
    // Given in lower case, while the expected folder name is in upper case.
    const QUuid id = QUuid::fromString(QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"));
    EXPECT_EQ(bundle.mediaDirectory(id), m_root + QStringLiteral("/media/0F8FAD5B-D9CB-469F-A165-70867728950E"));
    // The path is only worked out; asking for it creates no folder.
    EXPECT_FALSE(QFile::exists(bundle.mediaDirectory(id)));
    EXPECT_EQ(bundle.sqliteURL(), m_root + QStringLiteral("/project.sqlite"));
    EXPECT_EQ(bundle.metaURL(), m_root + QStringLiteral("/meta.json"));
    EXPECT_EQ(bundle.filePath(QStringLiteral("media/X/original.m4a")),
              m_root + QStringLiteral("/media/X/original.m4a"));
}

TEST_F(QProjectBundleTest, aStoredRelativePathThatLeadsOutsideThePackageIsRefused)
{
    const QProjectBundle bundle = QProjectBundle::create(m_root, studyProject(), QStringLiteral("0.1.0"));
    // An absolute path, one that starts by climbing, one that climbs out after going in (media,
    // package, parent), one that ends at the package root itself, and one that names nothing.
    for (const char *path : { "/etc/passwd", "../Other.qproj/media/a.m4a", "media/../../secret", "media/..", "" }) {
        const QProjectBundleError error = bundleErrorOf([&] { bundle.filePath(QString::fromUtf8(path)); });
        EXPECT_EQ(error.errorCase(), QProjectBundleError::Case::unsafeRelativePath) << path;
    }
    // Two dots inside a name are part of the name and not a step to the parent, so looking for
    // ".." anywhere in the text would refuse too much.
    EXPECT_EQ(bundle.filePath(QStringLiteral("media/a..b/x")), m_root + QStringLiteral("/media/a..b/x"));
}

// A package handed over by someone else can carry symbolic links. Removing or resolving inside it never reaches
// what lies outside, whichever link along the path leads there.
class PackageLinkTest : public QProjectBundleTest
{
protected:
    // The bundle lives as long as the test, so it is created in the initializer list; m_root
    // belongs to the base class and is ready by then.
    PackageLinkTest()
        : bundle(QProjectBundle::create(m_root, studyProject(), QStringLiteral("0.1.0")))
    {
        m_folder.writeFile(QStringLiteral("Elsewhere/keep.txt"), "not the project's");
    }

    // The target may be any path and need not exist; the place of the link is relative to the
    // package. A failed ASSERT leaves only this helper, not the calling test.
    void link(const QString &target, const QString &relativePath) const
    {
        ASSERT_TRUE(QFile::link(target, m_root + QLatin1Char('/') + relativePath)) << relativePath.toStdString();
    }

    // Compares the content, so deleting the file counts as damage just as changing it does.
    bool outsideIntact() const { return readAll(outside + QStringLiteral("/keep.txt")) == "not the project's"; }

    QProjectBundle bundle;
    QString outside = m_folder.filePath(QStringLiteral("Elsewhere"));
};

TEST_F(PackageLinkTest, removingALinkedMediaFolderRemovesTheLinkOnly)
{
    // Three kinds of link: to a folder, to a file, and to nothing. The last shows that removal
    // cannot depend on the target existing.
    link(outside, QStringLiteral("media/A"));
    link(outside + QStringLiteral("/keep.txt"), QStringLiteral("media/file-link"));
    link(m_folder.filePath(QStringLiteral("gone")), QStringLiteral("media/dangling"));
    for (const QString &relpath :
         { QStringLiteral("media/A"), QStringLiteral("media/file-link"), QStringLiteral("media/dangling") }) {
        bundle.removeFromPackage(relpath);
        EXPECT_FALSE(QFileInfo(m_root + QLatin1Char('/') + relpath).isSymLink()) << relpath.toStdString();
    }
    EXPECT_TRUE(outsideIntact());
}

TEST_F(PackageLinkTest, removingAFolderRemovesItsContentsButNotWhatLinksInItPointAt)
{
    m_folder.writeFile(QStringLiteral("Study.qproj/media/B/original.m4a"), "audio");
    // Here the link lies inside the folder being removed, so a deletion that walks the tree has to
    // unlink it without descending.
    link(outside, QStringLiteral("media/B/inner"));
    bundle.removeFromPackage(QStringLiteral("media/B"));
    EXPECT_FALSE(QFileInfo::exists(m_root + QStringLiteral("/media/B")));
    EXPECT_TRUE(outsideIntact());
    bundle.removeFromPackage(QStringLiteral("media/B")); // nothing there is not an error
}

TEST_F(PackageLinkTest, aFolderAlongThePathThatLeadsOutsideIsRefused)
{
    // The whole package is replaced by a bare folder so that media itself can be a link; the calls
    // below need only the bundle's root path.
    QDir(m_root).removeRecursively();
    QDir().mkpath(m_root);
    link(outside, QStringLiteral("media"));
    // The second path names nothing that exists, so checking the final target is not enough: the
    // part of the path that does exist has to be followed to see where it leads.
    for (const QString &relpath : { QStringLiteral("media/keep.txt"), QStringLiteral("media/Missing/original.m4a") }) {
        EXPECT_EQ(bundleErrorOf([&] { bundle.removeFromPackage(relpath); }).errorCase(),
                  QProjectBundleError::Case::unsafeRelativePath);
        EXPECT_EQ(bundleErrorOf([&] { bundle.filePath(relpath); }).errorCase(),
                  QProjectBundleError::Case::unsafeRelativePath);
    }
    // Removal also refuses names for the package root itself, such as an empty path or a single
    // dot, which would otherwise delete the whole project.
    for (const char *relpath : { "", ".", "media/..", "/etc", "../Elsewhere/keep.txt" })
        EXPECT_EQ(bundleErrorOf([&] { bundle.removeFromPackage(QString::fromUtf8(relpath)); }).errorCase(),
                  QProjectBundleError::Case::unsafeRelativePath)
            << relpath;
    EXPECT_TRUE(outsideIntact());
    EXPECT_TRUE(QFileInfo::exists(m_root));
}

TEST_F(PackageLinkTest, aLinkThatStaysInsideThePackageResolves)
{
    QDir().mkpath(m_root + QStringLiteral("/media/Real"));
    link(m_root + QStringLiteral("/media/Real"), QStringLiteral("media/Alias"));
    // The answer keeps the link's own name instead of the folder it leads to, and the file need
    // not exist yet.
    EXPECT_EQ(bundle.filePath(QStringLiteral("media/Alias/original.m4a")),
              m_root + QStringLiteral("/media/Alias/original.m4a"));
    // The same shape of path is refused as soon as the link leads outside, so the target decides
    // and not the mere presence of a link.
    link(outside, QStringLiteral("media/Out"));
    EXPECT_EQ(bundleErrorOf([&] { bundle.filePath(QStringLiteral("media/Out/keep.txt")); }).errorCase(),
              QProjectBundleError::Case::unsafeRelativePath);
}

} // namespace

namespace {

TEST(ProjectFileSystemTest, aWriteOntoAFullDiskFailsWithTheRealReasonAndKeepsThePreviousFile)
{
    QuilletTest::TemporaryFolder folder;
    const QString path = folder.writeFile(QStringLiteral("meta.json"), "previous");
    // A small write can sit in a buffer until it is flushed, while a large one reaches the disk
    // during the write itself. The two sizes make the failure show up at different steps, and both
    // have to be reported.
    for (const qsizetype size : { qsizetype(100), qsizetype(100'000) }) {
        try {
            // Declared inside the try block, so it is destroyed on the way out, before the handler
            // and the read below run.
            const QuilletTest::FileSizeLimit fullAfter(16);
            ProjectFileSystem::standard().writeFileAtomically(path, QByteArray(size, 'x'));
            ADD_FAILURE() << "a write of " << size << " bytes onto a full disk was reported as done";
        } catch (const FileSystemError &error) {
            EXPECT_TRUE(error.message().contains(QStringLiteral("File too large"))) << error.message().toStdString();
        }
        // The old content is complete after each failure, so the target is not emptied or partly
        // overwritten before the new content has been written in full.
        EXPECT_EQ(readAll(path), "previous");
    }
}

} // namespace
