// Runs the real `lumora` executable the way a terminal or a file manager does.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace {

struct CommandResult {
    int exitCode = -1;
    QString output;
};

class LumoraCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        for (const char* name :
             {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
            environment.insert(QString::fromLatin1(name),
                               home.filePath(QString::fromLatin1(name).toLower()));
        }
        // The window's socket lives in the runtime folder, which must be private.
        QDir().mkpath(home.filePath(QStringLiteral("xdg_runtime_dir")));
        QFile::setPermissions(
            home.filePath(QStringLiteral("xdg_runtime_dir")),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    CommandResult run(const QStringList& arguments) {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral(LUMORA_BINARY), arguments);
        EXPECT_TRUE(process.waitForFinished(60'000));
        return {process.exitCode(), QString::fromUtf8(process.readAll())};
    }

    QTemporaryDir home;
    QProcessEnvironment environment;
};

TEST_F(LumoraCommandTest, AcceptsALinkAndLogsTheDescriptors) {
    const CommandResult result = run({QStringLiteral("lumora://open?assetIds=a*1000,,b*2000,")});
    EXPECT_EQ(result.exitCode, 0) << result.output.toStdString();
    EXPECT_TRUE(result.output.contains(QStringLiteral("Received assetIds: [")));
    EXPECT_TRUE(result.output.contains(QStringLiteral("filename: a,")));
    EXPECT_TRUE(result.output.contains(QStringLiteral("filename: b,")));
}

TEST_F(LumoraCommandTest, RefusesForeignSchemesSilently) {
    for (const char* url : {"Lumora://open?assetIds=a*1000", "http://open?assetIds=a*1000"}) {
        const CommandResult result = run({QString::fromLatin1(url)});
        EXPECT_EQ(result.exitCode, 1) << url;
        EXPECT_TRUE(result.output.isEmpty()) << result.output.toStdString();
    }
}

TEST_F(LumoraCommandTest, RefusesMalformedLinksWithTheErrorLine) {
    for (const char* url : {"lumora://open?assetids=a*1000", "lumora://open?assetIds=a*1000,b"}) {
        const CommandResult result = run({QString::fromLatin1(url)});
        EXPECT_EQ(result.exitCode, 1) << url;
        EXPECT_TRUE(result.output.contains(QStringLiteral("Invalid URL or album path missing")))
            << result.output.toStdString();
        EXPECT_FALSE(result.output.contains(QStringLiteral("Received assetIds")));
    }
}

TEST_F(LumoraCommandTest, SecondProcessHandsTheLinkToTheRunningWindow) {
    QProcess window;
    window.setProcessEnvironment(environment);
    window.setProcessChannelMode(QProcess::MergedChannels);
    window.start(QStringLiteral(LUMORA_BINARY), {});
    ASSERT_TRUE(window.waitForStarted());

    // Wait until the window answers on its socket (I/O readiness, not a timing rule).
    const QString socketName = home.filePath(QStringLiteral("xdg_runtime_dir/lumora.socket"));
    bool listening = false;
    for (int attempt = 0; attempt < 600 && !listening; ++attempt) {
        QLocalSocket socket;
        socket.connectToServer(socketName);
        listening = socket.waitForConnected(100);
        if (!listening) window.waitForReadyRead(100);
    }
    ASSERT_TRUE(listening) << window.readAll().toStdString();

    const CommandResult accepted = run({QStringLiteral("lumora://open?assetIds=shared*5000")});
    const CommandResult refused = run({QStringLiteral("lumora://open?assetIds=broken")});

    window.terminate();
    window.waitForFinished(10'000);
    const QString windowOutput = QString::fromUtf8(window.readAll());

    EXPECT_EQ(accepted.exitCode, 0) << accepted.output.toStdString();
    EXPECT_EQ(refused.exitCode, 1) << refused.output.toStdString();
    EXPECT_TRUE(windowOutput.contains(QStringLiteral("Received assetIds: [")))
        << windowOutput.toStdString();
    EXPECT_TRUE(windowOutput.contains(QStringLiteral("filename: shared,")));
    EXPECT_FALSE(accepted.output.contains(QStringLiteral("Received assetIds")));
}

}  // namespace
