// The run command's two programs, started as the run command starts them: the stand-in service and the
// stand-in host with the plug-in, the user key handed to both in files.
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

namespace
{

constexpr int ProgramTimeoutMs = 120000;
constexpr char UserKey[] = "run-command-key-5f2c";

void WriteOwnerOnlyFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    file.write(bytes);
}

// The names in the folder, joined by "," to print well.
std::string EntriesOf(const QString& folder)
{
    return QDir(folder)
        .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)
        .join(',')
        .toStdString();
}

class RunCommandTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp_.isValid());
        // The shared temporary folder, where someone took the folder names a run might use first: every
        // file the host wrote into such a folder would be theirs to read.
        ASSERT_TRUE(QDir(temp_.path()).mkdir(QStringLiteral("theirs")));
        ASSERT_TRUE(QFile::link(temp_.filePath(QStringLiteral("theirs")), temp_.filePath("talvor-host-config")));
        ASSERT_TRUE(QDir(temp_.path()).mkdir(QStringLiteral("run")));
        WriteOwnerOnlyFile(temp_.filePath(QStringLiteral("run/users")), QByteArray(UserKey) + "=100\n");
        WriteOwnerOnlyFile(temp_.filePath(QStringLiteral("run/user-key")), QByteArray(UserKey) + "\n");

        service_.setProgram(QStringLiteral(TALVOR_SERVICE_PROGRAM_PATH));
        service_.setArguments({"--port", "0", "--users-file", temp_.filePath(QStringLiteral("run/users")),
                               "--answer-prompt", "make a crate", "--answer-script", "create box Crate"});
        service_.start();
        ASSERT_TRUE(service_.waitForStarted(ProgramTimeoutMs));
        const QRegularExpression listening(QStringLiteral("^Listening on (http://127\\.0\\.0\\.1:\\d+)"));
        while (url_.isEmpty() && service_.waitForReadyRead(ProgramTimeoutMs))
        {
            while (service_.canReadLine() && url_.isEmpty())
            {
                const QRegularExpressionMatch match = listening.match(QString::fromUtf8(service_.readLine()));
                if (match.hasMatch())
                    url_ = match.captured(1);
            }
        }
        ASSERT_FALSE(url_.isEmpty()) << service_.readAllStandardError().toStdString();
    }

    void TearDown() override
    {
        service_.kill();
        service_.waitForFinished(ProgramTimeoutMs);
    }

    // Runs the host with one prompt; the extra arguments come after the usual ones.
    void RunHost(const QStringList& extra, QString& output)
    {
        QProcess host;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TMPDIR"), temp_.path());
        environment.insert(QStringLiteral("TEMP"), temp_.filePath(QStringLiteral("run")));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        host.setProcessEnvironment(environment);
        host.setProgram(QStringLiteral(TALVOR_MAXHOST_PROGRAM_PATH));
        host.setArguments(QStringList{"--module", TALVOR_WRENLO_MODULE_PATH, "--service", url_, "--user-key-file",
                                      temp_.filePath(QStringLiteral("run/user-key")), "--prompt", "make a crate"} +
                          extra);
        host.start();
        ASSERT_TRUE(host.waitForFinished(ProgramTimeoutMs));
        output = QString::fromUtf8(host.readAllStandardOutput());
        EXPECT_EQ(host.exitCode(), 0) << output.toStdString() << host.readAllStandardError().toStdString();
        for (const QString& argument : host.arguments() + service_.arguments())
            EXPECT_FALSE(argument.contains(QLatin1String(UserKey))) << argument.toStdString();
    }

    // The folders that runs of the host left in the shared temporary folder (not the planted link).
    QStringList RunFolders() const
    {
        return QDir(temp_.path())
            .entryList({QStringLiteral("talvor-host-*")}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    }

    QTemporaryDir temp_;
    QProcess service_;
    QString url_;
};

TEST_F(RunCommandTest, TheKeyFromItsFileReachesTheServiceAndNothingOfTheRunStaysInTheSharedFolder)
{
    QString output;
    RunHost({"--screenshot", temp_.filePath(QStringLiteral("run/host.png"))}, output);
    // The prompt ran under the key the service knows.
    EXPECT_TRUE(output.contains(QLatin1String("Crate (box)"))) << output.toStdString();
    EXPECT_TRUE(QFileInfo::exists(temp_.filePath(QStringLiteral("run/host.png"))));
    EXPECT_EQ(EntriesOf(temp_.filePath(QStringLiteral("theirs"))), "");
    EXPECT_EQ(RunFolders().join(',').toStdString(), "");
}

TEST_F(RunCommandTest, WithoutAGivenScreenshotThePictureStaysAloneInAPrivateFolderOfThisRun)
{
    QString output;
    RunHost({}, output);
    RunHost({}, output);
    // Each run had a folder of its own.
    const QStringList folders = RunFolders();
    ASSERT_EQ(folders.size(), 2) << folders.join(',').toStdString();
    for (const QString& folder : folders)
    {
        const QFileInfo info(temp_.filePath(folder));
        EXPECT_EQ(info.permissions() & ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                         QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser),
                  QFileDevice::Permissions());
        EXPECT_EQ(EntriesOf(info.filePath()), "host.png");
    }
    EXPECT_EQ(EntriesOf(temp_.filePath(QStringLiteral("theirs"))), "");
}

} // namespace
