// The first start of a store: an empty working folder opens the first-start window, which
// refuses a file that does not read and an order server that does not answer (saving
// nothing), then takes the file agency-sim writes, saves it owner-only and the program
// logs in with it.

#include "app/first_start_config.h"
#include "app/first_start_dialog.h"
#include "core/paths.h"
#include "main_session.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTcpServer>

#include <gtest/gtest.h>

namespace {

// Clicks "확인" and waits for the check to end; true when the window accepted.
bool ConfirmFirstStart(FirstStartDialog &dialog) {
    QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("btn_ok")), Qt::LeftButton);
    WaitUntil([&] { return !dialog.isChecking(); }, FirstStartDialog::kAnswerTimeoutMs + 5000);
    return dialog.result() == QDialog::Accepted;
}

TEST(FirstStartEndToEnd, FromAnEmptyWorkingFolderThroughTheWindowToTheLogin) {
    SimProcess sim;
    ASSERT_TRUE(sim.start()) << sim.readyLine.toStdString();
    // A port where nothing listens: taken and given back.
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        closedPort = probe.serverPort();
    }
    MainSession session(sim, [&](Config &config) {
        ASSERT_FALSE(QFile::exists(Paths::ConfigFile()));
        ASSERT_FALSE(HasAgencyServers(Config::loadDefault()));
        FirstStartDialog dialog;
        dialog.show();
        auto *file = dialog.findChild<QLineEdit *>(QStringLiteral("txt_config_file"));
        auto *address = dialog.findChild<QLineEdit *>(QStringLiteral("txt_order_server"));
        ASSERT_TRUE(file && address);

        // A file that is not there.
        file->setText(QDir::temp().filePath(QStringLiteral("no-such-quenbypc.conf")));
        EXPECT_FALSE(ConfirmFirstStart(dialog));
        EXPECT_TRUE(dialog.statusText().startsWith(QStringLiteral("설정 파일을 읽을 수 없습니다")))
            << dialog.statusText().toStdString();
        // A file that names no order server.
        TempHome other;
        QFile stray(other.file(QStringLiteral("stray.conf")));
        ASSERT_TRUE(stray.open(QIODevice::WriteOnly));
        stray.write("[tls]\nca_file=\n");
        stray.close();
        file->setText(stray.fileName());
        EXPECT_FALSE(ConfirmFirstStart(dialog));
        EXPECT_TRUE(dialog.statusText().contains(QStringLiteral("주문 서버가 없습니다")));
        // A typed server that does not answer.
        dialog.findChild<QRadioButton *>(QStringLiteral("rdo_address"))->click();
        address->setText(QStringLiteral("127.0.0.1:%1").arg(closedPort));
        EXPECT_FALSE(ConfirmFirstStart(dialog));
        EXPECT_TRUE(dialog.statusText().contains(QStringLiteral("응답하지 않습니다")))
            << dialog.statusText().toStdString();
        EXPECT_FALSE(QFile::exists(Paths::ConfigFile()));

        // The agency's file: checked against its order server, saved owner-only.
        dialog.findChild<QRadioButton *>(QStringLiteral("rdo_file"))->click();
        file->setText(sim.configFile);
        ASSERT_TRUE(ConfirmFirstStart(dialog)) << dialog.statusText().toStdString();
        ASSERT_TRUE(QFile::exists(Paths::ConfigFile()));
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                                          QFile::WriteOther | QFile::ExeOther;
        EXPECT_FALSE(QFile::permissions(Paths::ConfigFile()) & others);
        config = Config::loadDefault();
        // The CA file now lives in the working folder.
        EXPECT_TRUE(config.caFile().startsWith(Paths::WorkDir())) << config.caFile().toStdString();
        EXPECT_EQ(config.resolve(QStringLiteral("order"), 80).port, sim.httpPort);
    });
    EXPECT_TRUE(session.login());
    EXPECT_TRUE(sim.stop());
}

TEST(FirstStartConfig, ATypedOrderServerAddress) {
    struct Case {
        const char *text;
        bool ok;
        const char *host;
        int port;
    };
    for (const Case c : {Case{"order.example.co.kr", true, "order.example.co.kr", 80},
                         Case{" 192.168.0.10:8080 ", true, "192.168.0.10", 8080}, Case{"host:0", false, "", 0},
                         Case{"host:70000", false, "", 0}, Case{"http://host/", false, "", 0}, Case{"", false, "", 0},
                         Case{"a b", false, "", 0}, Case{"-host", false, "", 0}}) {
        QString error;
        const auto config = ConfigForOrderServer(QString::fromLatin1(c.text), &error);
        ASSERT_EQ(config.has_value(), c.ok) << c.text;
        if (!c.ok) {
            EXPECT_FALSE(error.isEmpty());
            continue;
        }
        const Endpoint order = config->resolve(QStringLiteral("order"), 80);
        EXPECT_EQ(order.host, QLatin1String(c.host));
        EXPECT_EQ(order.port, c.port);
        EXPECT_EQ(config->host(QStringLiteral("dispatch")), QLatin1String(c.host));
    }
}

} // namespace
