// The output forms of quenbypc-admin for initials, coordinates, the phone check and
// the request key, as scripts read them, from the built program.

#include "core/config.h"
#include "core/paths.h"
#include "support/temp_home.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <array>

namespace {

// Exit code and both output streams of one run; code is -1 when the run timed out or did not exit
// normally.
struct AdminRun {
    int code;
    QString out;
    QString err;
};

QString AdminProgram() {
    // The program path comes from QUENBYPC_BUILD_DIR and is empty when that variable is unset.
    const QByteArray dir = qgetenv("QUENBYPC_BUILD_DIR");
    return dir.isEmpty() ? QString()
                         : QString::fromLocal8Bit(dir) + QStringLiteral("/tools/admin/quenbypc-admin");
}

AdminRun RunAdmin(const QStringList &args) {
    QProcess p;
    p.start(AdminProgram(), args);
    // Waits at most 30 seconds; a hung program is killed and reaped before the failure is
    // reported.
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
        return {-1, {}, QStringLiteral("did not finish")};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

class AdminPure : public ::testing::Test {
protected:
    // Outside ctest the variable is unset and the tests are skipped rather than failed; a path
    // that exists but is not executable fails instead.
    void SetUp() override {
        if (AdminProgram().isEmpty())
            GTEST_SKIP() << "QUENBYPC_BUILD_DIR is not set (run through ctest)";
        ASSERT_TRUE(QFileInfo(AdminProgram()).isExecutable()) << AdminProgram().toStdString();
    }
    // A temporary home, so the config file written by a test lands there and not in the real one.
    TempHome home_;
};

} // namespace

TEST_F(AdminPure, PrintsResultsInTheirFixedForms) {
    Config config;
    // The addend is saved to the config file the program reads; the request key for 2026-12-14 is
    // 20261214 + 3517 = 20264731.
    config.setRequestKeyAddend(3517);
    ASSERT_TRUE(config.save(Paths::ConfigFile()));

    struct Case {
        QStringList args;
        int code;
        QString out;
    };
    const std::array<Case, 4> cases{{
        {{"initials", QStringLiteral("한국아파트 101동")}, 0, QStringLiteral("ㅎㄱㅇㅍㅌ 101ㄷ\n")},
        {{"phone-check", "010-1234-5678"}, 0, QStringLiteral("plausible\n")},
        {{"phone-check", "080-123-4567"}, 1, QStringLiteral("implausible\n")},
        {{"request-key", "2026-12-14"}, 0, QStringLiteral("20264731\n")},
    }};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const AdminRun r = RunAdmin(c.args);
        EXPECT_EQ(r.code, c.code) << r.err.toStdString();
        EXPECT_EQ(r.out, c.out);
    }
}

TEST_F(AdminPure, GeoRoundTripThroughTheCommandLine) {
    // TM128 output has three decimals and WGS84 output has seven, which these patterns require
    // exactly.
    const AdminRun fwd = RunAdmin({"geo", "to-tm128", "37.5665", "126.9780"});
    ASSERT_EQ(fwd.code, 0) << fwd.err.toStdString();
    static const QRegularExpression xy(QStringLiteral("^(\\d+\\.\\d{3}) (\\d+\\.\\d{3})\n$"));
    const auto m = xy.match(fwd.out);
    ASSERT_TRUE(m.hasMatch()) << fwd.out.toStdString();
    EXPECT_LT(m.captured(1).toDouble(), 400000.0);
    EXPECT_LT(m.captured(2).toDouble(), 600000.0);

    const AdminRun inv = RunAdmin({"geo", "to-wgs84", m.captured(1), m.captured(2)});
    ASSERT_EQ(inv.code, 0) << inv.err.toStdString();
    static const QRegularExpression latLon(QStringLiteral("^(\\d+\\.\\d{7}) (\\d+\\.\\d{7})\n$"));
    const auto g = latLon.match(inv.out);
    ASSERT_TRUE(g.hasMatch()) << inv.out.toStdString();
    // A tolerance of 1e-6 degrees is the round-trip accuracy required.
    EXPECT_NEAR(g.captured(1).toDouble(), 37.5665, 1e-6); // about 10 cm
    EXPECT_NEAR(g.captured(2).toDouble(), 126.9780, 1e-6);
}

TEST_F(AdminPure, BadArgumentsPrintUsageAndExitTwo) {
    // Each of these, whether missing or extra arguments, a non-numeric coordinate, an unknown
    // direction or a malformed date, exits 2 with only the usage text on stderr.
    const std::array<QStringList, 8> cases{{
        {"initials"},
        {"initials", "a", "b"},
        {"geo", "to-tm128", "37.5"},
        {"geo", "to-tm128", "north", "127"},
        {"geo", "sideways", "1", "2"},
        {"phone-check"},
        {"request-key", "2026-13-01"},
        {"request-key", "20261214"},
    }};
    for (const QStringList &args : cases) {
        SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
        const AdminRun r = RunAdmin(args);
        EXPECT_EQ(r.code, 2);
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("usage: quenbypc-admin"))) << r.err.toStdString();
    }
    // "nan" passes argument parsing, so this is not a usage error: the conversion itself fails,
    // with exit code 1.
    const AdminRun nan = RunAdmin({"geo", "to-wgs84", "400000", "nan"});
    EXPECT_EQ(nan.code, 1);
    EXPECT_TRUE(nan.err.contains(QStringLiteral("Latitude failed to converge")));
}
