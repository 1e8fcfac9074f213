#include <BrevaneData/FileSystemError.h>
#include <BrevaneData/QProjectBundle.h>
#include <BrevaneData/QProjectBundleError.h>
#include <BrevaneData/SqliteError.h>

#include <support/TemporaryFolder.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gmock/gmock.h>

using testing::ElementsAre;

namespace {

Project studyProject()
{
    return Project{QStringLiteral("Nurses on night shifts"), QStringLiteral("Pilot study"),
                   {{QStringLiteral("studyFrame.scope"), QStringLiteral("Two wards")}}};
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Fails writing meta.json, the last step of a create.
class FailingMetaWrite : public ProjectFileSystem
{
public:
    void writeFileAtomically(const QString &path, const QByteArray &) const override
    {
        throw FileSystemError(QStringLiteral("The disk is full."), path);
    }
};

class QProjectBundleTest : public testing::Test
{
protected:
    QString createPackage()
    {
        QProjectBundle::create(m_root, studyProject(), QStringLiteral("0.1.0"));
        return m_root;
    }

    template <typename Call>
    QProjectBundleError bundleErrorOf(Call call)
    {
        try {
            call();
        } catch (const QProjectBundleError &error) {
            return error;
        }
        ADD_FAILURE() << "no QProjectBundleError was thrown";
        return QProjectBundleError::metaFileMissing(QString());
    }

    QuilletTest::TemporaryFolder m_folder;
    QString m_root = m_folder.filePath(QStringLiteral("Study.qproj"));
};

TEST_F(QProjectBundleTest, createMakesAPackageOfExactlyMetaDatabaseAndEmptyMediaFolder)
{
    const QProjectBundle bundle = QProjectBundle::create(m_root, studyProject(), QStringLiteral("0.1.0"));

    EXPECT_THAT(QDir(m_root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name),
                ElementsAre("media", "meta.json", "project.sqlite"));
    EXPECT_TRUE(QDir(m_root + QStringLiteral("/media")).isEmpty());
    const QString metaText = QString::fromUtf8(readAll(m_root + QStringLiteral("/meta.json")));
    EXPECT_TRUE(QRegularExpression(QStringLiteral(
                    "^\\{\n  \"appVersion\" : \"0\\.1\\.0\",\n  \"createdAt\" : \"\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ\","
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
    QDir().mkpath(m_root);
    const QProjectBundleError error =
        bundleErrorOf([&] { QProjectBundle::create(m_root, studyProject(), QStringLiteral("0.1.0")); });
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
    const QString nested = m_folder.filePath(QStringLiteral("new/Study.qproj"));
    EXPECT_THROW(QProjectBundle::create(nested, studyProject(), QStringLiteral("0.1.0"), FailingMetaWrite()),
                 FileSystemError);
    EXPECT_FALSE(QFile::exists(m_folder.filePath(QStringLiteral("new"))));

    const QProjectBundle bundle = QProjectBundle::create(nested, studyProject(), QStringLiteral("0.1.0"));
    EXPECT_EQ(QProjectBundle::open(nested).database().fetchProject(), studyProject());
}

TEST_F(QProjectBundleTest, openGivesBackTheMetaOfCreateToTheWholeSecond)
{
    const QProjectBundle created = QProjectBundle::create(m_root, studyProject(), QStringLiteral("0.1.0"));
    const QProjectBundle opened = QProjectBundle::open(m_root);
    QProjectMeta expected = created.meta();
    expected.createdAt = expected.createdAt.addMSecs(-expected.createdAt.time().msec());
    EXPECT_EQ(opened.meta(), expected);
    EXPECT_EQ(opened.database().fetchProject(), studyProject());
}

TEST_F(QProjectBundleTest, openOfSomethingWithoutMetaJsonNamesThePackageRoot)
{
    const QString emptyFolder = m_folder.filePath(QStringLiteral("Empty.qproj"));
    QDir().mkpath(emptyFolder);
    const QString plainFile = m_folder.writeFile(QStringLiteral("Plain.qproj"), "not a folder");
    for (const QString &path : {emptyFolder, m_folder.filePath(QStringLiteral("Nowhere.qproj")), plainFile}) {
        const QProjectBundleError error = bundleErrorOf([&] { QProjectBundle::open(path); });
        EXPECT_EQ(error, QProjectBundleError::metaFileMissing(path));
        EXPECT_EQ(error.message(), path + QStringLiteral(" is missing meta.json, so it cannot be opened as a Brevane project."));
    }
}

TEST_F(QProjectBundleTest, openRefusesMetaJsonThatDoesNotRead)
{
    createPackage();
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
        EXPECT_TRUE(error.message().startsWith(prefix));
        EXPECT_TRUE(error.message().endsWith(QStringLiteral("), so it cannot be opened as a Brevane project.")));
        EXPECT_FALSE(error.reason().isEmpty());
    }
}

TEST_F(QProjectBundleTest, openAcceptsAnyLayoutAndExtraMembersButRefusesANewerSchema)
{
    createPackage();
    m_folder.writeFile(QStringLiteral("Study.qproj/meta.json"),
                       R"({"schemaVersion":0,"extra":true,"createdAt":"2024-05-01T11:30:00+02:00","appVersion":"9"})");
    const QProjectBundle opened = QProjectBundle::open(m_root);
    EXPECT_EQ(opened.meta().createdAt, QDateTime(QDate(2024, 5, 1), QTime(9, 30), Qt::UTC));
    EXPECT_EQ(opened.meta().schemaVersion, 0);

    m_folder.writeFile(QStringLiteral("Study.qproj/meta.json"),
                       R"({"appVersion": "9.0", "createdAt": "2024-05-01T09:30:00Z", "schemaVersion": 2})");
    const QProjectBundleError error = bundleErrorOf([&] { QProjectBundle::open(m_root); });
    EXPECT_EQ(error, QProjectBundleError::unsupportedSchemaVersion(2, 1));
    EXPECT_EQ(error.message(), QStringLiteral("This project was created by a newer version of Brevane (schema 2) than "
                                              "this build supports (schema 1). Update Brevane to open it."));
}

TEST_F(QProjectBundleTest, openOfAPackageWhoseDatabaseIsMissingFailsAndCreatesNothing)
{
    createPackage();
    QFile::remove(m_root + QStringLiteral("/project.sqlite"));
    const QProjectBundleError error = bundleErrorOf([&] { QProjectBundle::open(m_root); });
    EXPECT_EQ(error, QProjectBundleError::databaseFileMissing(m_root));
    EXPECT_EQ(error.message(), m_root + QStringLiteral(" is missing project.sqlite, so it cannot be opened as a Brevane project."));
    EXPECT_FALSE(QFile::exists(m_root + QStringLiteral("/project.sqlite")));
}

TEST_F(QProjectBundleTest, openUpgradesAnOlderDatabaseInPlaceAndNeverRewritesMetaJson)
{
    createPackage();
    const QString databasePath = m_root + QStringLiteral("/project.sqlite");
    QFile::remove(databasePath);
    {
        DatabaseQueue queue(databasePath);
        BrevaneDatabase::migrator().migrate(queue, QStringLiteral("v4_code_hierarchy"));
    }
    const QByteArray metaBefore = readAll(m_root + QStringLiteral("/meta.json"));

    const QProjectBundle opened = QProjectBundle::open(m_root);
    const DatabaseMigrator migrator = BrevaneDatabase::migrator();
    EXPECT_EQ(migrator.appliedIdentifiers(*opened.database().dbQueue()), migrator.identifiers());
    EXPECT_FALSE(opened.database().fetchProject().has_value());
    EXPECT_EQ(readAll(m_root + QStringLiteral("/meta.json")), metaBefore);
}

TEST_F(QProjectBundleTest, openOfAFileThatIsNotADatabasePassesTheDatabaseErrorOn)
{
    createPackage();
    m_folder.writeFile(QStringLiteral("Study.qproj/project.sqlite"), QByteArray(2048, 'x'));
    EXPECT_THROW(QProjectBundle::open(m_root), SqliteError);
}

TEST_F(QProjectBundleTest, pathsInsideThePackage)
{
    const QProjectBundle bundle = QProjectBundle::create(m_root, studyProject(), QStringLiteral("0.1.0"));
    const QUuid id = QUuid::fromString(QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"));
    EXPECT_EQ(bundle.mediaDirectory(id), m_root + QStringLiteral("/media/0F8FAD5B-D9CB-469F-A165-70867728950E"));
    EXPECT_FALSE(QFile::exists(bundle.mediaDirectory(id)));
    EXPECT_EQ(bundle.sqliteURL(), m_root + QStringLiteral("/project.sqlite"));
    EXPECT_EQ(bundle.metaURL(), m_root + QStringLiteral("/meta.json"));
    EXPECT_EQ(bundle.filePath(QStringLiteral("media/X/original.m4a")), m_root + QStringLiteral("/media/X/original.m4a"));
}

TEST_F(QProjectBundleTest, aStoredRelativePathThatLeadsOutsideThePackageIsRefused)
{
    const QProjectBundle bundle = QProjectBundle::create(m_root, studyProject(), QStringLiteral("0.1.0"));
    for (const char *path : {"/etc/passwd", "../Other.qproj/media/a.m4a", "media/../../secret", "media/..", ""}) {
        const QProjectBundleError error = bundleErrorOf([&] { bundle.filePath(QString::fromUtf8(path)); });
        EXPECT_EQ(error.errorCase(), QProjectBundleError::Case::unsafeRelativePath) << path;
    }
    EXPECT_EQ(bundle.filePath(QStringLiteral("media/a..b/x")), m_root + QStringLiteral("/media/a..b/x"));
}

} // namespace
