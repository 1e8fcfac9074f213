#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class JobRunner;
class BrevaneText;

// What the privacy dashboard says, apart from the widgets: the network endpoints this build contacts, how to check
// that, and how much room the open package takes on disk.
namespace PrivacyDashboard {

struct NetworkEndpointRow
{
    QString endpoint;
    QString purpose;
    QString condition;
    QString description;
};

struct VerificationMethodRow
{
    QString icon;
    QString title;
    QString description;
};

// The local model server, the update check and the speech-model download, in that order.
QList<NetworkEndpointRow> networkEndpoints();
QList<VerificationMethodRow> verificationMethods();
QString footerSentence();

// The space the package's regular files take on disk (allocated blocks where the file system reports them, hidden
// files included; links are not followed); nothing when the folder cannot be read.
std::optional<qint64> packageSize(const QString &rootPath);
// That size in decimal megabytes below a gigabyte, else in gigabytes.
QString formattedSize(qint64 bytes);
std::optional<QString> fileSizeString(const QString &rootPath);

} // namespace PrivacyDashboard

// The read-only screen that tells, in plain words, how Quillet treats the researcher's data: the only network
// endpoints it contacts and when, how to verify that, and where the project lives. It keeps no state; the package's
// name and path are shown when the screen is built, its size when the walk through the package on the job runner
// lands (a large study holds thousands of files: the window must not wait for the disk).
class PrivacyDashboardView : public QWidget
{
    Q_OBJECT

public:
    // `projectPath` is the open package's folder; empty when no project is open. `jobs` sizes the package.
    PrivacyDashboardView(const QString &projectPath, JobRunner &jobs, QWidget *parent = nullptr);

private:
    QWidget *headerSection();
    QWidget *networkActivitySection();
    QWidget *verifyItYourselfSection();
    QWidget *projectFileSection();
    QWidget *footerSection();

    QString m_projectPath;
    JobRunner &m_jobs;
};
