// The update from the maker's server to the restart: the check against agency-sim's update
// server in each of its modes, the installation into a temporary install root, and hostile
// archives served by a loopback server under a test key.

#include "app/startup_update.h"
#include "core/paths.h"
#include "core/config.h"
#include "support/sim_harness.h"
#include "support/fake_message_box.h"
#include "support/fake_platform.h"
#include "support/loopback_http_server.h"
#include "support/temp_home.h"
#include "support/wait_until.h"
#include "update/install_layout.h"
#include "update/launch_state.h"
#include "update/program_launcher.h"
#include "update/update_check.h"
#include "update/update_description.h"
#include "update/update_installer.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <unistd.h>

#include <qcoro/qcorotask.h>

using namespace update;

namespace {

// Creates the parent folders first, so callers can name nested paths such as ".launch/refused"
// without preparing them. It returns false when the open fails or fewer bytes are written than
// given, and the tests wrap it in ASSERT_TRUE. The executable flag adds only the owner's execute
// bit, which is enough for QProcess to run the test scripts.
bool WriteFile(const QString &path, const QByteArray &bytes, bool executable = false) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return false;
    f.close();
    if (executable)
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    return true;
}

// Starts the program with no arguments and waits up to ten seconds. The trimmed standard output is
// what the tests compare: a version script that echoes its name and "1.0.0" gives that line
// without the newline. A program that cannot start gives an empty string rather than an error.
QString RunProgram(const QString &program) {
    QProcess p;
    p.start(program, {});
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// An install root with one version and "current" pointing at it.
class InstallRoot {
public:
    // The default gives a root whose only entries are the 1.0.0 version folder and the "current"
    // link, the baseline that most tests compare entries() against.
    explicit InstallRoot(const QString &version = QStringLiteral("1.0.0")) {
        addVersion(version);
        link(VersionFolderName(version));
    }
    void addVersion(const QString &version) {
        // Each version folder holds a shell script that echoes the program name and its version,
        // so running the program through "current" shows which folder the link resolves to.
        WriteFile(path(VersionFolderName(version) + QStringLiteral("/quenbypc")),
                  QStringLiteral("#!/bin/sh\necho \"quenbypc %1\"\n").arg(version).toUtf8(), true);
    }
    // Points "current" at a version folder, relative as an install makes it.
    void link(const QString &folder) {
        // The remove is needed because symlink fails when the name already exists. QFile::remove
        // deletes the link itself, not the folder it points at.
        QFile::remove(path(QStringLiteral("current")));
        ::symlink(QFile::encodeName(folder).constData(),
                  QFile::encodeName(path(QStringLiteral("current"))).constData());
    }
    // Every name resolves inside the temporary directory, and QTemporaryDir deletes that directory
    // with the InstallRoot, so each test works on a fresh root.
    QString path(const QString &name) const { return QDir(dir_.path()).filePath(name); }
    QString program(const QString &version) const {
        return path(VersionFolderName(version) + QStringLiteral("/quenbypc"));
    }
    // The folder "current" points at.
    QString current() const {
        // Keeps only the last component of the link target, so a bare folder name and an absolute
        // path to the same folder both give the folder name.
        return QFileInfo(path(QStringLiteral("current"))).symLinkTarget().section(QLatin1Char('/'), -1);
    }
    // Every entry of the root, hidden ones too.
    QStringList entries() const {
        // Hidden and System are included so that dot-named leftovers such as
        // ".update-1.1.0.partial" or a dangling ".current.new" link appear in the comparisons.
        // Sorting by name makes the expected lists independent of directory order.
        return QDir(dir_.path())
            .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

private:
    QTemporaryDir dir_;
};

// Records each requested start instead of starting a process and reports success. The update step
// therefore proceeds as if the new version were running, and tests can inspect the program and
// arguments it chose.
class RecordingLauncher : public ProgramLauncher {
public:
    // The third argument is ignored.
    bool startDetached(const QString &program, const QStringList &arguments, const QString &) override {
        started.append({program, arguments});
        return true;
    }
    QList<QPair<QString, QStringList>> started;
};

// One run of the update step of the start, as the main window runs it.
struct UpdateRun {
    // Members are initialized in declaration order, so home, lockHeld, instance, window and bar
    // all exist before step is built from them.
    UpdateRun(const Config &config, const QString &programFile) : step(config, instance, &window, &bar) {
        step.setProgramFile(programFile);
        // The raw pointer is taken before ownership moves into the step, so the test can still
        // read the records; it stays valid as long as step holds the launcher.
        auto l = std::make_unique<RecordingLauncher>();
        launcher = l.get();
        step.setLauncher(std::move(l));
        // With a maximum of 1000, highest keeps the largest value the bar ever showed. A test can
        // then check that progress reached the end even if the bar is reset or hidden afterwards.
        bar.setMaximum(1000);
        QObject::connect(&bar, &QProgressBar::valueChanged, [this](int v) { highest = std::max(highest, v); });
    }
    StartupUpdate::Outcome run(const QString &version = QStringLiteral("1.0.0")) {
        // QCoro::waitFor runs an event loop until the coroutine finishes, so network replies and
        // timers are processed during this call.
        return QCoro::waitFor(step.run(version));
    }

    TempHome home; // the working folder keeps the last accepted sequence number
    // Handed to the fake single-instance lock by address; the restart test reads it afterwards to
    // see that the lock was still held.
    bool lockHeld = false;
    FakeSingleInstance instance{&lockHeld};
    QWidget window;
    QProgressBar bar;
    StartupUpdate step;
    RecordingLauncher *launcher = nullptr;
    int highest = 0;
};

class UpdateAgainstSim : public ::testing::Test {
protected:
    // One sim process serves the whole suite, and tests switch its update mode instead of
    // restarting it. The ready line is streamed when the start fails, to show why.
    static void SetUpTestSuite() {
        sim_ = new SimProcess;
        ASSERT_TRUE(sim_->start()) << sim_->readyLine.toStdString();
    }
    static void TearDownTestSuite() {
        sim_->stop();
        delete sim_;
        sim_ = nullptr;
    }
    // A fresh Config for each test; tests edit copies of it for the key and endpoint cases.
    void SetUp() override { config_ = Config::load(sim_->configFile); }
    TempHome home_; // the working folder keeps the last accepted sequence number
    // Switches the sim's update server to a named behaviour through its control path. The modes
    // used here are none, new, tampered, short, badsig, down, expired and replay.
    void mode(const char *m) {
        ASSERT_TRUE(sim_->control(QStringLiteral("/_sim/update"), {{QStringLiteral("mode"), QString::fromLatin1(m)}}));
    }
    UpdateCheckResult check(const Config &config, const QString &version = QStringLiteral("1.0.0")) {
        // A new UpdateCheck on each call, so refused versions or a program file set on another
        // check do not carry over.
        UpdateCheck c(config);
        return QCoro::waitFor(c.run(version));
    }

    static SimProcess *sim_;
    Config config_;
};
SimProcess *UpdateAgainstSim::sim_ = nullptr;

TEST_F(UpdateAgainstSim, CheckGivesTheCodeOfEachServerState) {
    struct Case {
        const char *mode;
        UpdateCode code;
    };
    const Case cases[] = {
        {"none", UpdateCode::NoNewVersion},
        {"new", UpdateCode::NewVersion},
        {"tampered", UpdateCode::NewVersion}, // the description is right; the archive is checked on download
        {"short", UpdateCode::NewVersion},
        {"badsig", UpdateCode::NotAvailable},
        {"down", UpdateCode::NotAvailable},
        // Correctly signed, but out of date or older than one seen before.
        {"expired", UpdateCode::NotAvailable},
        {"replay", UpdateCode::NotAvailable},
    };
    // The modes run one after another against the same sim and the same home folder. A description
    // must be present exactly when the code is NewVersion.
    for (const Case &c : cases) {
        mode(c.mode);
        const UpdateCheckResult r = check(config_);
        EXPECT_EQ(r.code, c.code) << c.mode << ": " << r.reason.toStdString();
        EXPECT_EQ(r.description.has_value(), c.code == UpdateCode::NewVersion) << c.mode;
    }
    // Returns to "new", because the loop ended in "replay".
    mode("new");
    const UpdateCheckResult found = check(config_);
    ASSERT_TRUE(found.description);
    EXPECT_EQ(found.description->version, QStringLiteral("1.1.0"));
    // The archive URL resolves to a path on the update server that carries the described version
    // in the file name.
    EXPECT_EQ(found.archiveUrl.path(), QStringLiteral("/velmora/quenbypc/quenbypc-1.1.0.tar.gz"));
    // The running version is that one already, or a later one.
    EXPECT_EQ(check(config_, QStringLiteral("1.1.0")).code, UpdateCode::NoNewVersion);
    // A four-part version above 1.1.0 still counts as already up to date, so the comparison is not
    // plain string equality.
    EXPECT_EQ(check(config_, QStringLiteral("1.2.0.0")).code, UpdateCode::NoNewVersion);

    // The key is the configuration's: none, or another one, trusts nothing.
    Config noKey = config_;
    noKey.setUpdatePublicKey(QString());
    EXPECT_EQ(check(noKey).code, UpdateCode::NotAvailable);
    Config otherKey = config_;
    // A freshly generated key that never signed the sim's description.
    otherKey.setUpdatePublicKey(QString::fromLatin1(GenerateKeyPair().publicKey.toBase64()));
    EXPECT_EQ(check(otherKey).code, UpdateCode::NotAvailable);

    // A version the launcher rolled back from is not offered again; a newer one would be.
    {
        UpdateCheck c(config_);
        // The same check object is reused with a new refused list: refusing 1.1.0 hides the offer,
        // while refusing only 1.0.5 leaves 1.1.0 offered.
        c.setRefusedVersions({QStringLiteral("1.1.0")});
        EXPECT_EQ(QCoro::waitFor(c.run(QStringLiteral("1.0.0"))).code, UpdateCode::NoNewVersion);
        c.setRefusedVersions({QStringLiteral("1.0.5")});
        EXPECT_EQ(QCoro::waitFor(c.run(QStringLiteral("1.0.0"))).code, UpdateCode::NewVersion);
    }

    // No server to reach, or none configured.
    Config closed = config_;
    // Nothing listens on the unused loopback port, and a default Config names no endpoint at all.
    // Both give NoConnection, which differs from the NotAvailable of a reachable but untrusted
    // server.
    closed.setEndpoint(QStringLiteral("update"), 80, QStringLiteral("127.0.0.1:%1").arg(UnusedLoopbackPort()));
    EXPECT_EQ(check(closed).code, UpdateCode::NoConnection);
    EXPECT_EQ(check(Config()).code, UpdateCode::NoConnection);
}

TEST_F(UpdateAgainstSim, TheMakersShippedKeyIsTrustedWhateverTheConfigurationAdds) {
    mode("new");
    // The sim's key shipped beside the program, as a version folder holds it.
    QTemporaryDir folder;
    // The program file itself is never written; only the key file in its folder is read.
    const QString program = QDir(folder.path()).filePath(QStringLiteral("quenbypc"));
    ASSERT_TRUE(WriteFile(QDir(folder.path()).filePath(QStringLiteral("update-keys.pub")),
                          "# rotated out\n" + GenerateKeyPair().publicKey.toBase64() + '\n' +
                              config_.updatePublicKey().toLatin1() + '\n'));
    // Runs once with no configured key and once with an unrelated one. Both find the sim's key on
    // the third line of the shipped file, after a comment line and a rotated-out key.
    for (const QString &configured : {QString(), QString::fromLatin1(GenerateKeyPair().publicKey.toBase64())}) {
        Config config = config_;
        config.setUpdatePublicKey(configured);
        UpdateCheck c(config);
        c.setProgramFile(program);
        EXPECT_EQ(QCoro::waitFor(c.run(QStringLiteral("1.0.0"))).code, UpdateCode::NewVersion);
    }
}

TEST_F(UpdateAgainstSim, ARollbackIsSaidOnceAndItsVersionIsNotOfferedAgain) {
    mode("new");
    InstallRoot root;
    // The launcher went back from 1.1.0 to 1.0.0.
    ASSERT_TRUE(WriteFile(root.path(QStringLiteral(".launch/refused")), "1.1.0\n"));
    ASSERT_TRUE(WriteFile(root.path(QStringLiteral(".launch/notice")), "1.1.0\n"));
    FakeMessageBoxPresenter boxes;
    // Two starts, each with a fresh UpdateRun, share one message-box fake. A single box across
    // both shows that the notice is shown once and then no longer pending.
    for (int start = 0; start < 2; ++start) {
        UpdateRun run(config_, root.program(QStringLiteral("1.0.0")));
        EXPECT_EQ(run.run(), StartupUpdate::Outcome::Continue);
        EXPECT_TRUE(run.launcher->started.isEmpty());
        EXPECT_EQ(root.current(), QStringLiteral("quenbypc-1.0.0"));
    }
    ASSERT_EQ(boxes.calls().size(), 1);
    EXPECT_EQ(boxes.last().text, RollbackNoticeText(QStringLiteral("1.1.0")));
}

TEST_F(UpdateAgainstSim, SignedUpdateIsInstalledBesideTheOldVersionAndStarted) {
    mode("new");
    InstallRoot root;
    UpdateRun run(config_, root.program(QStringLiteral("1.0.0")));
    // Restart means the new version was installed and started, and this copy should end.
    EXPECT_EQ(run.run(), StartupUpdate::Outcome::Restart);

    EXPECT_EQ(root.current(), QStringLiteral("quenbypc-1.1.0"));
    // The old version stays for a rollback; nothing half-done is left behind.
    EXPECT_EQ(root.entries(), (QStringList{QStringLiteral("current"), QStringLiteral("quenbypc-1.0.0"),
                                           QStringLiteral("quenbypc-1.1.0")}));
    EXPECT_EQ(RunProgram(root.program(QStringLiteral("1.0.0"))), QStringLiteral("quenbypc 1.0.0"));
    EXPECT_EQ(RunProgram(root.path(QStringLiteral("current/quenbypc"))), QStringLiteral("quenbypc 1.1.0"));
    // The new version was started, told to wait for this copy; the lock was held throughout.
    ASSERT_EQ(run.launcher->started.size(), 1);
    // Canonical paths are compared so that a launch through the "current" link and one through the
    // version folder both count.
    EXPECT_EQ(QFileInfo(run.launcher->started.first().first).canonicalFilePath(),
              QFileInfo(root.program(QStringLiteral("1.1.0"))).canonicalFilePath());
    // The argument that makes the new copy wait for this one to exit.
    EXPECT_TRUE(run.launcher->started.first().second.contains(kAfterUpdateArgument));
    EXPECT_TRUE(run.lockHeld);
    // Fails if progress never reached the bar's maximum of 1000.
    EXPECT_EQ(run.highest, 1000) << "the bar counts the whole archive";
}

TEST_F(UpdateAgainstSim, WhatACrashedAttemptLeftIsReplacedByTheNextOne) {
    mode("new");
    InstallRoot root;
    // A crash while downloading, while unpacking, after moving the folder into place and
    // while making the new link: the old version is still current.
    ASSERT_TRUE(WriteFile(root.path(QStringLiteral(".update-1.1.0.tar.gz")), "half an archive"));
    ASSERT_TRUE(
        WriteFile(root.path(QStringLiteral(".update-1.1.0.partial/quenbypc")), "#!/bin/sh\necho partial\n", true));
    ASSERT_TRUE(WriteFile(root.path(QStringLiteral("quenbypc-1.1.0/quenbypc")), "#!/bin/sh\necho stale\n", true));
    // ::symlink returns 0 on success; this link is created directly because InstallRoot::link only
    // manages "current".
    ASSERT_EQ(::symlink("quenbypc-1.1.0", QFile::encodeName(root.path(QStringLiteral(".current.new"))).constData()), 0);
    EXPECT_EQ(root.current(), QStringLiteral("quenbypc-1.0.0"));
    // Shows the leftovers did not disturb the running version before the retry.
    EXPECT_EQ(RunProgram(root.path(QStringLiteral("current/quenbypc"))), QStringLiteral("quenbypc 1.0.0"));

    UpdateRun run(config_, root.program(QStringLiteral("1.0.0")));
    EXPECT_EQ(run.run(), StartupUpdate::Outcome::Restart);
    EXPECT_EQ(root.current(), QStringLiteral("quenbypc-1.1.0"));
    EXPECT_EQ(RunProgram(root.path(QStringLiteral("current/quenbypc"))), QStringLiteral("quenbypc 1.1.0"));
    // Only three entries remain, and "current" runs the real 1.1.0 script rather than the stale
    // one, so the retry replaced the stale folder instead of reusing it.
    EXPECT_EQ(root.entries(), (QStringList{QStringLiteral("current"), QStringLiteral("quenbypc-1.0.0"),
                                           QStringLiteral("quenbypc-1.1.0")}));
}

TEST_F(UpdateAgainstSim, RefusedUpdatesLeaveTheOldVersionCurrent) {
    // The store has seen the sim's current sequence before.
    QTemporaryDir seen;
    const QString sequenceFile = QDir(seen.path()).filePath(QStringLiteral("update_sequence"));
    // The stored sequence 1000 is meant to make a replayed description count as one seen before.
    ASSERT_TRUE(WriteFile(sequenceFile, "1000\n"));
    for (const char *m : {"tampered", "badsig", "short", "down", "none", "expired", "replay"}) {
        mode(m);
        // A fresh root for each mode, so what one refusal leaves behind cannot mask another.
        InstallRoot root;
        UpdateRun run(config_, root.program(QStringLiteral("1.0.0")));
        // Points the step at this sequence store instead of the one in the run's own home folder.
        run.step.setSequenceFile(sequenceFile);
        EXPECT_EQ(run.run(), StartupUpdate::Outcome::Continue) << m;
        EXPECT_EQ(root.current(), QStringLiteral("quenbypc-1.0.0")) << m;
        EXPECT_EQ(root.entries(), (QStringList{QStringLiteral("current"), QStringLiteral("quenbypc-1.0.0")})) << m;
        EXPECT_TRUE(run.launcher->started.isEmpty()) << m;
        // The progress bar must end hidden, whether or not a download began.
        EXPECT_TRUE(run.bar.isHidden()) << m;
    }
}

TEST_F(UpdateAgainstSim, PackageManagersInstallIsNotReplacedButTheStoreIsTold) {
    mode("new");
    QTemporaryDir system;
    // The program sits in a plain system-style folder without a "current" link or version folders.
    const QString program = QDir(system.path()).filePath(QStringLiteral("usr/bin/quenbypc"));
    ASSERT_TRUE(WriteFile(program, "#!/bin/sh\n", true));
    const QStringList before =
        QDir(QFileInfo(program).path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    FakeMessageBoxPresenter boxes;
    UpdateRun run(config_, program);
    EXPECT_EQ(run.run(), StartupUpdate::Outcome::Continue);
    // Neither the program's folder nor the root of the temporary tree gains any entry, so nothing
    // was downloaded or unpacked beside it.
    EXPECT_EQ(QDir(QFileInfo(program).path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              before);
    EXPECT_EQ(QDir(system.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("usr")});
    EXPECT_TRUE(run.launcher->started.isEmpty());
    // Instead of installing, the step shows one Info box that names the new version.
    ASSERT_EQ(boxes.calls().size(), 1);
    EXPECT_EQ(boxes.last().kind, BoxKind::Info);
    EXPECT_TRUE(boxes.last().text.contains(QStringLiteral("1.1.0")));
}

// A maker's server on loopback that offers a given archive under a test key.
class HostileServer {
public:
    explicit HostileServer(const QString &archiveFile, const QString &version = QStringLiteral("1.1.0"),
                           const QString &archiveUrl = QString()) {
        // The archive is read whole to describe it. Its size and SHA-256 match, the sequence is 1,
        // and the expiry lies a day ahead, so every check of the description passes and only the
        // archive's contents can make an install fail.
        QFile f(archiveFile);
        f.open(QIODevice::ReadOnly);
        const QByteArray archive = f.readAll();
        UpdateDescription d;
        d.version = version;
        d.url = QStringLiteral("a.tar.gz");
        d.size = archive.size();
        d.sha256 = QCryptographicHash::hash(archive, QCryptographicHash::Sha256).toHex();
        d.sequence = 1;
        d.expires = QDateTime::currentDateTimeUtc().addDays(1);
        // With an absolute URL the description points at another server, such as the dripping one,
        // instead of the archive served here.
        if (!archiveUrl.isEmpty())
            d.url = archiveUrl;
        const QByteArray text = FormatDescription(d);
        server.setReply(kDescriptionPath, {200, text, "text/plain"});
        // The signature is made with this object's fresh key pair, which the config below then
        // trusts.
        server.setReply(kDescriptionPath + QStringLiteral(".sig"),
                        {200, EncodeSignature(SignDescription(text, keys.secretKey)), "text/plain"});
        // The path that the default relative URL "a.tar.gz" resolves to on this server.
        server.setReply(QStringLiteral("/velmora/quenbypc/a.tar.gz"), {200, archive, "application/gzip"});
        config.setHost(QStringLiteral("update"), QStringLiteral("127.0.0.1"));
        // Port 80 is overridden by the loopback server's own host and port.
        config.setEndpoint(QStringLiteral("update"), 80, server.hostPort());
        config.setUpdatePublicKey(QString::fromLatin1(keys.publicKey.toBase64()));
    }
    KeyPair keys = GenerateKeyPair();
    LoopbackHttpServer server;
    Config config;
};

// Packs `members` of `folder` with tar's own options (e.g. -P to keep "/" and "..").
bool Pack(const QString &archive, const QString &folder, const QStringList &members, const QStringList &options = {}) {
    QProcess tar;
    // The options come before -C so that flags such as -P apply to every member. Members are
    // relative to the folder, except absolute ones, which -P keeps as given. The function returns
    // false on a timeout or a nonzero exit.
    tar.start(QStringLiteral("tar"), QStringList{QStringLiteral("-czf"), archive} + options +
                                         QStringList{QStringLiteral("-C"), folder} + members);
    return tar.waitForFinished(20000) && tar.exitCode() == 0;
}

TEST(UpdateArchives, MembersOutsideTheNewFolderOrLinksAreRefusedBeforeAnythingIsWritten) {
    TempHome home; // the info log, which names why the update was refused
    QTemporaryDir work;
    const QString payload = QDir(work.path()).filePath(QStringLiteral("payload"));
    ASSERT_TRUE(WriteFile(payload + QStringLiteral("/quenbypc"), "#!/bin/sh\necho new\n", true));
    const QString outside = QDir(work.path()).filePath(QStringLiteral("outside.txt"));
    ASSERT_TRUE(WriteFile(outside, "original\n"));
    ASSERT_TRUE(WriteFile(payload + QStringLiteral("/README"), "notes\n"));
    // tar stores this as a link entry, not as the contents of /etc.
    ASSERT_TRUE(QFile::link(QStringLiteral("/etc"), payload + QStringLiteral("/etc-link")));

    // tar itself would not write outside the folder either; what counts is that the
    // program's own listing check refuses the member before tar unpacks anything.
    struct Case {
        const char *name;
        QStringList members;
        QStringList options;
        QString why; // the reason the info log gives
    };
    const QString refused = QStringLiteral("archive member \"%1\" refused: %2");
    // Each hostile case also packs the program file, so the refusal must come from the listed
    // member and not from a missing program. With -P and -C payload, "../outside.txt" names the
    // real file work/outside.txt.
    const Case cases[] = {
        {"parent folder", {QStringLiteral("quenbypc"), QStringLiteral("../outside.txt")}, {QStringLiteral("-P")},
         refused.arg(QStringLiteral("../outside.txt"), QStringLiteral("\"..\" in the path"))},
        {"absolute path", {QStringLiteral("quenbypc"), outside}, {QStringLiteral("-P")},
         refused.arg(outside, QStringLiteral("absolute path"))},
        {"symbolic link", {QStringLiteral("quenbypc"), QStringLiteral("etc-link")}, {},
         refused.arg(QStringLiteral("etc-link"), QStringLiteral("not a plain file or folder"))},
        {"no program", {QStringLiteral("README")}, {}, QStringLiteral("the archive holds no program file quenbypc")},
    };
    int n = 0;
    for (const Case &c : cases) {
        // Numbered names give each case its own archive file.
        const QString archive = QDir(work.path()).filePath(QStringLiteral("a%1.tar.gz").arg(n++));
        ASSERT_TRUE(Pack(archive, payload, c.members, c.options)) << c.name;
        // A fresh server and key pair for each case; the description matches the archive exactly.
        HostileServer maker(archive);
        InstallRoot root;
        UpdateRun run(maker.config, root.program(QStringLiteral("1.0.0")));
        EXPECT_EQ(run.run(), StartupUpdate::Outcome::Continue) << c.name;
        EXPECT_EQ(root.current(), QStringLiteral("quenbypc-1.0.0")) << c.name;
        EXPECT_EQ(root.entries(), (QStringList{QStringLiteral("current"), QStringLiteral("quenbypc-1.0.0")})) << c.name;
        EXPECT_TRUE(run.launcher->started.isEmpty()) << c.name;
        // The info log lives under the TempHome folder created at the start of the test.
        QFile log(Paths::InfoLogFile());
        ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << c.name;
        const QString logged = QString::fromUtf8(log.readAll());
        EXPECT_TRUE(logged.contains(QStringLiteral("version 1.1.0 not installed, the running version stays: ") + c.why))
            << c.name << "\n" << logged.toStdString();
    }
    // After every case the file outside the payload still holds its original text, so no member
    // reached it.
    QFile f(outside);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("original\n"));
}

TEST(UpdateArchives, OnlyTheVersionBeforeIsKeptForARollback) {
    QTemporaryDir work;
    InstallRoot root;
    // With the default 1.0.0 this root holds three versions, and 1.1.0 becomes current below.
    root.addVersion(QStringLiteral("0.9.0")); // an older one, left from before
    // 1.1.0 is installed and running; 1.2.0 arrives.
    root.addVersion(QStringLiteral("1.1.0"));
    root.link(QStringLiteral("quenbypc-1.1.0"));
    const QString payload = QDir(work.path()).filePath(QStringLiteral("payload"));
    ASSERT_TRUE(WriteFile(payload + QStringLiteral("/quenbypc"), "#!/bin/sh\necho \"quenbypc 1.2.0\"\n", true));
    const QString archive = QDir(work.path()).filePath(QStringLiteral("a.tar.gz"));
    ASSERT_TRUE(Pack(archive, payload, {QStringLiteral("quenbypc")}));
    HostileServer maker(archive, QStringLiteral("1.2.0"));
    UpdateRun run(maker.config, root.program(QStringLiteral("1.1.0")));
    // The running version is given as 1.1.0 so that 1.2.0 is the newer one.
    EXPECT_EQ(run.run(QStringLiteral("1.1.0")), StartupUpdate::Outcome::Restart);
    EXPECT_EQ(root.current(), QStringLiteral("quenbypc-1.2.0"));
    // Both 0.9.0 and 1.0.0 are gone; only the previously running version remains beside the new
    // one.
    EXPECT_EQ(root.entries(), (QStringList{QStringLiteral("current"), QStringLiteral("quenbypc-1.1.0"),
                                           QStringLiteral("quenbypc-1.2.0")}));
    EXPECT_EQ(RunProgram(root.path(QStringLiteral("current/quenbypc"))), QStringLiteral("quenbypc 1.2.0"));
}

// Serves any request with a header promising `size` bytes, then drips one byte every
// `everyMs`: a feed that never quite stops.
class DrippingServer : public QObject {
public:
    // Each connection gets the headers once, then every timer tick writes one byte to each
    // connected socket. With 5000 bytes at one byte every 2000 ms, the body would take about 10000
    // seconds to complete.
    DrippingServer(qint64 size, int everyMs) : size_(size) {
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = server_.nextPendingConnection()) {
                // Parented to this object, so the sockets are deleted with the server.
                socket->setParent(this);
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/gzip\r\nContent-Length: " +
                              QByteArray::number(size_) + "\r\n\r\n");
                sockets_.append(socket);
            }
        });
        QObject::connect(&timer_, &QTimer::timeout, this, [this] {
            for (QTcpSocket *s : std::as_const(sockets_))
                if (s->state() == QAbstractSocket::ConnectedState)
                    s->write("x");
        });
        timer_.start(everyMs);
    }
    // Listening on port 0 lets the system choose a free port, which the URL reads back.
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/a.tar.gz").arg(server_.serverPort()); }
    // Becomes true on the first connection and stays true, since sockets are never removed from
    // the list.
    bool served() const { return !sockets_.isEmpty(); }

private:
    qint64 size_;
    QTcpServer server_;
    QTimer timer_;
    QList<QTcpSocket *> sockets_;
};

TEST(UpdateDownload, ADrippingFeedEndsAtTheDeadlineAndNothingIsReplaced) {
    QTemporaryDir work;
    const QString archive = QDir(work.path()).filePath(QStringLiteral("a.tar.gz"));
    ASSERT_TRUE(WriteFile(archive, QByteArray(5000, 'a')));
    DrippingServer drip(5000, 2000);
    HostileServer maker(archive, QStringLiteral("1.1.0"), drip.url());
    InstallRoot root;
    UpdateRun run(maker.config, root.program(QStringLiteral("1.0.0")));
    // A byte arrives every 2000 ms, inside the 3000 ms deadline. An inactivity timeout would
    // therefore never fire, so passing here needs a deadline on the whole download.
    run.step.setDownloadDeadlineMs(3000);
    EXPECT_EQ(run.run(), StartupUpdate::Outcome::Continue);
    EXPECT_TRUE(drip.served());
    EXPECT_EQ(root.current(), QStringLiteral("quenbypc-1.0.0"));
    EXPECT_EQ(root.entries(), (QStringList{QStringLiteral("current"), QStringLiteral("quenbypc-1.0.0")}));
    EXPECT_TRUE(run.launcher->started.isEmpty());
    EXPECT_TRUE(run.bar.isHidden());
    // The deadline of a real download still lets a slow line bring a large archive.
    EXPECT_GE(DownloadDeadlineMs(100LL * 1024 * 1024), 20 * 60000);
    EXPECT_LE(DownloadDeadlineMs(kMaxArchiveBytes), 60 * 60000);
}

TEST(UpdateDownload, CancelEndsTheDownloadAndNothingIsReplaced) {
    QTemporaryDir work;
    const QString archive = QDir(work.path()).filePath(QStringLiteral("a.tar.gz"));
    ASSERT_TRUE(WriteFile(archive, QByteArray(5000, 'a')));
    DrippingServer drip(5000, 200);
    HostileServer maker(archive, QStringLiteral("1.1.0"), drip.url());
    InstallRoot root;
    UpdateRun run(maker.config, root.program(QStringLiteral("1.0.0")));
    // The button starts hidden; the test waits for the step to show it during the download.
    QPushButton cancel(QStringLiteral("취소"), &run.window);
    cancel.hide();
    run.step.setCancelButton(&cancel);
    run.window.show();
    std::optional<StartupUpdate::Outcome> outcome;
    // QCoro::connect is used instead of waitFor so the test keeps control and can click while the
    // download runs; the window is the callback's context.
    QCoro::connect(run.step.run(QStringLiteral("1.0.0")), &run.window, [&](StartupUpdate::Outcome o) { outcome = o; });
    ASSERT_TRUE(WaitUntil([&] { return drip.served() && cancel.isVisible(); }, 15000));
    // No outcome yet shows the download was still running when cancel was pressed.
    EXPECT_FALSE(outcome);
    QTest::mouseClick(&cancel, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return outcome.has_value(); }, 10000));
    EXPECT_EQ(*outcome, StartupUpdate::Outcome::Continue);
    // Both the cancel button and the bar are hidden again after the cancel.
    EXPECT_TRUE(cancel.isHidden());
    EXPECT_TRUE(run.bar.isHidden());
    EXPECT_EQ(root.entries(), (QStringList{QStringLiteral("current"), QStringLiteral("quenbypc-1.0.0")}));
    EXPECT_TRUE(run.launcher->started.isEmpty());
}

TEST(UpdateArchives, TarOptionsOfTheEnvironmentAreNotUsed) {
    QTemporaryDir work;
    const QString payload = QDir(work.path()).filePath(QStringLiteral("payload"));
    ASSERT_TRUE(WriteFile(payload + QStringLiteral("/quenbypc"), "#!/bin/sh\necho \"quenbypc 1.1.0\"\n", true));
    const QString archive = QDir(work.path()).filePath(QStringLiteral("a.tar.gz"));
    ASSERT_TRUE(Pack(archive, payload, {QStringLiteral("quenbypc")}));
    // Options that would unpack somewhere else entirely.
    const QString elsewhere = QDir(work.path()).filePath(QStringLiteral("elsewhere"));
    QDir().mkpath(elsewhere);
    // TAR_OPTIONS is an environment variable that GNU tar reads. It is set only around this one
    // unpack and removed before the checks.
    qputenv("TAR_OPTIONS", QStringLiteral("--directory=%1 --to-stdout").arg(elsewhere).toLocal8Bit());
    const QString folder = QDir(work.path()).filePath(QStringLiteral("unpacked"));
    const QString problem = QCoro::waitFor(UnpackArchive(archive, folder));
    qunsetenv("TAR_OPTIONS");
    // An empty problem string means the unpack succeeded.
    EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
    EXPECT_EQ(RunProgram(QDir(folder).filePath(QStringLiteral("quenbypc"))), QStringLiteral("quenbypc 1.1.0"));
    EXPECT_TRUE(QDir(elsewhere).isEmpty());
    // An archive given as a link is not followed.
    const QString link = QDir(work.path()).filePath(QStringLiteral("link.tar.gz"));
    ASSERT_TRUE(QFile::link(archive, link));
    // A link to a valid archive gives a non-empty problem, so the unpack refused it.
    EXPECT_FALSE(QCoro::waitFor(UnpackArchive(link, QDir(work.path()).filePath(QStringLiteral("u2")))).isEmpty());
}

TEST(UpdateRestart, TheNewCopyGetsTheSameArgumentsAndWaitsForTheOldOne) {
    // The first argument, the program path, is dropped, the others are kept, and the wait argument
    // is appended.
    EXPECT_EQ(RestartArguments({QStringLiteral("/opt/q/current/quenbypc"), QStringLiteral("-x")}),
              (QStringList{QStringLiteral("-x"), kAfterUpdateArgument}));
    // An argument list that already holds the wait argument does not get it twice.
    EXPECT_EQ(RestartArguments({QStringLiteral("quenbypc"), kAfterUpdateArgument}), QStringList{kAfterUpdateArgument});
}

} // namespace
