#include <support/TemporaryFolder.h>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <gmock/gmock.h>

namespace {

// Started without a wait policy of its own, the program runs with passive OpenMP waiting from its very first
// instruction and under its own name: process lists and `pkill Quillet` must find it, not an "exe".
TEST(QuilletProcessTest, StartsWithPassiveOpenMpWaitingUnderItsOwnName)
{
    QuilletTest::TemporaryFolder home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("OMP_WAIT_POLICY"));
    environment.insert(QStringLiteral("OMP_DISPLAY_ENV"), QStringLiteral("TRUE")); // the runtime prints its settings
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
    EXPECT_EQ(settings.count("OPENMP DISPLAY ENVIRONMENT BEGIN"), 1) << "the runtime was loaded more than once";
    EXPECT_EQ(processName, "Quillet");
}

} // namespace
