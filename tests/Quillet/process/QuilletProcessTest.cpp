#include <support/TemporaryFolder.h>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <gmock/gmock.h>

namespace {

// Started without a wait policy of its own, the program's OpenMP runtime starts with passive waiting and a
// short spin, and the program keeps its own name: process lists and `pkill Quillet` must find it, not an
// "exe". The runtime prints "PASSIVE" for its own default too, so the spin count is what shows the settings
// reached it.
TEST(QuilletProcessTest, StartsWithPassiveOpenMpWaitingUnderItsOwnName)
{
    QuilletTest::TemporaryFolder home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("OMP_WAIT_POLICY"));
    environment.remove(QStringLiteral("GOMP_SPINCOUNT"));
    environment.insert(QStringLiteral("OMP_DISPLAY_ENV"), QStringLiteral("VERBOSE")); // the runtime prints its settings
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));

    QProcess program;
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QStringLiteral(QUILLET_EXECUTABLE), {});
    ASSERT_TRUE(program.waitForStarted());

    QByteArray settings;
    while (!settings.contains("OPENMP DISPLAY ENVIRONMENT END") && program.waitForReadyRead(30'000))
        settings += program.readAll();
    QFile name(QStringLiteral("/proc/%1/comm").arg(program.processId()));
    const QByteArray processName = name.open(QIODevice::ReadOnly) ? name.readAll().trimmed() : QByteArray();
    program.kill();
    program.waitForFinished();

    EXPECT_THAT(settings.toStdString(), testing::HasSubstr("OMP_WAIT_POLICY = 'PASSIVE'"));
    EXPECT_THAT(settings.toStdString(), testing::HasSubstr("GOMP_SPINCOUNT = '10000'"));
    EXPECT_EQ(settings.count("OPENMP DISPLAY ENVIRONMENT BEGIN"), 1) << "the runtime was loaded more than once";
    EXPECT_EQ(processName, "Quillet");
}

} // namespace
