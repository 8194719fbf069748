// The per-user install as a store has it: `quenbypc-admin install` lays out the versions, the
// launcher and the desktop entry under a home folder; the launcher goes back to the kept
// version when a new one ends before its login window twice, or does not reach it in time,
// and the program then says so once and never takes that version again.

#include "update/install_layout.h"
#include "update/launch_state.h"
#include "update/update_description.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace update;

namespace {

// A stand-in program: it notes each run in $HOME/runs; `good` ones mark their folder as having
// reached the login window, as the real program does, a bad one ends at once or hangs.
enum class Behaviour { Good, ExitsAtOnce, Hangs };

QByteArray ProgramScript(const QString &version, Behaviour behaviour) {
    QByteArray s = "#!/bin/sh\necho " + version.toLatin1() + " >> \"$HOME/runs\"\n";
    switch (behaviour) {
    case Behaviour::Good:
        s += "d=$(cd \"$(dirname \"$0\")\" && pwd -P)\nmkdir -p \"$(dirname \"$d\")/.launch\"\n"
             "touch \"$(dirname \"$d\")/.launch/good-$(basename \"$d\")\"\n";
        break;
    case Behaviour::ExitsAtOnce:
        s += "exit 3\n";
        break;
    case Behaviour::Hangs:
        s += "exec sleep 60\n";
        break;
    }
    return s;
}

class PerUserInstall : public ::testing::Test {
protected:
    void SetUp() override {
        previousHome_ = qgetenv("HOME");
        qputenv("HOME", home_.path().toLocal8Bit());
    }
    void TearDown() override { qputenv("HOME", previousHome_); }

    QString archive(const QString &version, Behaviour behaviour) {
        const QString folder = work_.filePath(QStringLiteral("payload-") + version);
        QDir().mkpath(folder);
        QFile program(QDir(folder).filePath(QStringLiteral("quenbypc")));
        EXPECT_TRUE(program.open(QIODevice::WriteOnly));
        program.write(ProgramScript(version, behaviour));
        program.close();
        program.setPermissions(program.permissions() | QFile::ExeOwner);
        const QString file = work_.filePath(QStringLiteral("quenbypc-%1.tar.gz").arg(version));
        QProcess tar;
        tar.start(QStringLiteral("tar"),
                  {QStringLiteral("-czf"), file, QStringLiteral("-C"), folder, QStringLiteral("quenbypc")});
        EXPECT_TRUE(tar.waitForFinished(20000) && tar.exitCode() == 0);
        return file;
    }
    int admin(const QStringList &args, QString *output = nullptr) {
        QProcess p;
        p.start(QStringLiteral(QUENBYPC_ADMIN_PROGRAM), args);
        p.waitForFinished(30000);
        if (output)
            *output = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
    // Starts the launcher as the menu does and waits for it to end.
    int launch(int limitSecs = 60) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QUENBYPC_LAUNCH_LIMIT"), QString::number(limitSecs));
        p.setProcessEnvironment(env);
        p.start(path(QStringLiteral(".local/bin/quenbypc")), {});
        p.waitForFinished(90000);
        return p.exitCode();
    }
    QString path(const QString &relative) const { return QDir(home_.path()).filePath(relative); }
    QString root() const { return path(QStringLiteral(".local/lib/quenbypc")); }
    QString current() const {
        return QFileInfo(QDir(root()).filePath(QStringLiteral("current")))
            .symLinkTarget()
            .section(QLatin1Char('/'), -1);
    }
    QStringList runs() const {
        QFile f(path(QStringLiteral("runs")));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    QTemporaryDir home_;
    QTemporaryDir work_;
    QByteArray previousHome_;
};

TEST_F(PerUserInstall, LaysOutTheVersionTheLauncherAndTheDesktopEntry) {
    QString output;
    ASSERT_EQ(admin({QStringLiteral("install"), archive(QStringLiteral("1.0.0"), Behaviour::Good)}, &output), 0)
        << output.toStdString();
    EXPECT_EQ(current(), QStringLiteral("quenbypc-1.0.0"));
    EXPECT_TRUE(QFileInfo(path(QStringLiteral(".local/bin/quenbypc"))).isExecutable());
    QFile desktop(path(QStringLiteral(".local/share/applications/org.quenbypc.Quenbypc.desktop")));
    ASSERT_TRUE(desktop.open(QIODevice::ReadOnly));
    EXPECT_TRUE(desktop.readAll().contains("Exec=\"" + path(QStringLiteral(".local/bin/quenbypc")).toUtf8() + "\"\n"));
    EXPECT_TRUE(QFileInfo(path(QStringLiteral(".local/share/icons/hicolor/scalable/apps/quenbypc.svg"))).size() > 0);
    // The program started through the launcher runs from a self-updating install.
    const InstallLayout layout = InstallLayout::detect(QDir(root()).filePath(QStringLiteral("current/quenbypc")));
    EXPECT_TRUE(layout.selfUpdating);
    EXPECT_EQ(layout.root, QFileInfo(root()).canonicalFilePath());
    EXPECT_EQ(launch(), 0);
    EXPECT_EQ(runs(), QStringList{QStringLiteral("1.0.0")});
    EXPECT_TRUE(QFile::exists(QDir(LaunchStateDir(root())).filePath(QStringLiteral("good-quenbypc-1.0.0"))));
    // The same version again, or an archive that is no program, is refused; nothing changes.
    EXPECT_NE(admin({QStringLiteral("install"), archive(QStringLiteral("1.0.0"), Behaviour::Good)}), 0);
    QFile junk(work_.filePath(QStringLiteral("quenbypc-2.0.0.tar.gz")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not an archive");
    junk.close();
    EXPECT_NE(admin({QStringLiteral("install"), junk.fileName()}), 0);
    EXPECT_EQ(current(), QStringLiteral("quenbypc-1.0.0"));
}

TEST_F(PerUserInstall, ANewVersionThatEndsAtOnceIsRolledBackAfterTheSecondTry) {
    ASSERT_EQ(admin({QStringLiteral("install"), archive(QStringLiteral("1.0.0"), Behaviour::Good)}), 0);
    ASSERT_EQ(launch(), 0);
    // The new version arrives (as the update installs it) and ends before its login window.
    ASSERT_EQ(admin({QStringLiteral("install"), archive(QStringLiteral("1.1.0"), Behaviour::ExitsAtOnce)}), 0);
    EXPECT_EQ(launch(), 3);
    EXPECT_EQ(current(), QStringLiteral("quenbypc-1.1.0")) << "one failure is not enough";
    EXPECT_TRUE(RefusedVersions(root()).isEmpty());
    // The second failure in a row: back to the kept version, which is started at once.
    EXPECT_EQ(launch(), 0);
    EXPECT_EQ(current(), QStringLiteral("quenbypc-1.0.0"));
    EXPECT_EQ(runs(), (QStringList{QStringLiteral("1.0.0"), QStringLiteral("1.1.0"), QStringLiteral("1.1.0"),
                                   QStringLiteral("1.0.0")}));
    EXPECT_EQ(RefusedVersions(root()), QStringList{QStringLiteral("1.1.0")});
    // Said once, at the next start.
    EXPECT_EQ(TakeRollbackNotice(root()), QStringLiteral("1.1.0"));
    EXPECT_EQ(TakeRollbackNotice(root()), QString());
    EXPECT_TRUE(RollbackNoticeText(QStringLiteral("1.1.0")).contains(QStringLiteral("이전 버전으로 되돌렸습니다")));
    // The next starts run the kept version straight away.
    EXPECT_EQ(launch(), 0);
    EXPECT_EQ(runs().size(), 5);
    EXPECT_EQ(runs().last(), QStringLiteral("1.0.0"));
}

TEST_F(PerUserInstall, ANewVersionThatNeverReachesTheLoginIsRolledBackAtTheLimit) {
    ASSERT_EQ(admin({QStringLiteral("install"), archive(QStringLiteral("1.0.0"), Behaviour::Good)}), 0);
    ASSERT_EQ(launch(), 0);
    ASSERT_EQ(admin({QStringLiteral("install"), archive(QStringLiteral("1.2.0"), Behaviour::Hangs)}), 0);
    EXPECT_EQ(launch(2), 0);
    EXPECT_EQ(current(), QStringLiteral("quenbypc-1.0.0"));
    EXPECT_EQ(RefusedVersions(root()), QStringList{QStringLiteral("1.2.0")});
    EXPECT_EQ(runs().last(), QStringLiteral("1.0.0"));
}

TEST_F(PerUserInstall, TheMakersCommandsRefuseWhatWouldHurt) {
    QString output;
    // The usage names the install and every update command.
    EXPECT_EQ(admin({}, &output), 2);
    for (const char *command : {"install <archive>", "update keygen", "update sign", "update verify"})
        EXPECT_TRUE(output.contains(QLatin1String(command))) << command;

    const QString secret = work_.filePath(QStringLiteral("maker.key"));
    const QString pub = work_.filePath(QStringLiteral("maker.pub"));
    ASSERT_EQ(admin({QStringLiteral("update"), QStringLiteral("keygen"), secret, pub}, &output), 0)
        << output.toStdString();
    EXPECT_EQ(QFile::permissions(secret) &
                  (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
    QFile key(secret);
    ASSERT_TRUE(key.open(QIODevice::ReadOnly));
    const QByteArray before = key.readAll();
    key.close();
    // An existing key is never overwritten.
    EXPECT_EQ(
        admin({QStringLiteral("update"), QStringLiteral("keygen"), secret, work_.filePath(QStringLiteral("x.pub"))},
              &output),
        1);
    EXPECT_TRUE(output.contains(QStringLiteral("never overwritten"))) << output.toStdString();
    ASSERT_TRUE(key.open(QIODevice::ReadOnly));
    EXPECT_EQ(key.readAll(), before);
    key.close();

    const QString archiveFile = archive(QStringLiteral("1.3.0"), Behaviour::Good);
    const QString description = QFileInfo(archiveFile).absoluteDir().filePath(QStringLiteral("quenbypc.inf"));
    // A description the program would refuse (expired, no sequence) is not signed.
    EXPECT_EQ(admin({QStringLiteral("update"), QStringLiteral("sign"), archiveFile, secret,
                     QStringLiteral("--valid-days"), QStringLiteral("-1")},
                    &output),
              1);
    EXPECT_TRUE(output.contains(QStringLiteral("would refuse"))) << output.toStdString();
    EXPECT_EQ(admin({QStringLiteral("update"), QStringLiteral("sign"), archiveFile, secret,
                     QStringLiteral("--sequence"), QStringLiteral("0")}),
              1);
    EXPECT_FALSE(QFile::exists(description));
    ASSERT_EQ(admin({QStringLiteral("update"), QStringLiteral("sign"), archiveFile, secret,
                     QStringLiteral("--sequence"), QStringLiteral("42")},
                    &output),
              0)
        << output.toStdString();
    ASSERT_EQ(admin({QStringLiteral("update"), QStringLiteral("verify"), description,
                     description + QStringLiteral(".sig"), pub},
                    &output),
              0)
        << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("version=1.3.0"))) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("sequence=42"))) << output.toStdString();
}

} // namespace
