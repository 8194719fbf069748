// What the program loads on its way to the login window: the built program started on the
// offscreen platform (its start-up probe ends it at the login window), with the dynamic
// loader reporting every file it opens. The libraries of later work stay unloaded.

#include <QFile>
#include <QList>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(ProgramStart, TheLoginWindowComesWithoutTheLibrariesOfLaterWork) {
    QTemporaryDir home;
    QFile conf(home.filePath(QStringLiteral("quenbypc.conf")));
    ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
    conf.write("[hosts]\norder=127.0.0.1\n[endpoints]\norder.80=127.0.0.1:9\n");
    conf.close();

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QUENBYPC_HOME"), home.path());
    env.insert(QStringLiteral("QUENBYPC_STARTUP_PROBE"), QStringLiteral("1"));
    env.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(QUENBYPC_PROGRAM), {});
    ASSERT_TRUE(program.waitForFinished(60000));
    // The probe's stages, which the start-up benchmark times, come in the order of the
    // start: the login timer armed, its time up, the login window shown.
    QList<QByteArray> stages;
    for (const QByteArray &line : program.readAllStandardOutput().split('\n'))
        if (line.startsWith("startup-probe "))
            stages << line.split(' ').value(1);
    ASSERT_EQ(stages, (QList<QByteArray>{"armed", "timer", "login"}));
    const QByteArray loaded = program.readAllStandardError();
    // The loader's report is there: the widgets library is in it.
    ASSERT_TRUE(loaded.contains("libQt6Widgets.so")) << loaded.left(2000).toStdString();

    const struct {
        const char *file;
        const char *loadedBy;
    } unloaded[] = {
        {"libxlsxwriter", "the workbook export"},
        {"libminizip", "the workbook export"},
        {"quenbypc-workbook.so", "the workbook export"},
        {"libQt6WebEngine", "the map"},
        {"libQt6Multimedia", "the first sound"},
        {"/imageformats/", "nothing (a style pixmap read by probing every image format)"},
    };
    for (const auto &u : unloaded)
        EXPECT_FALSE(loaded.contains(u.file))
            << u.file << " is loaded before the login window; it belongs to " << u.loadedBy;
}
