// export-sample: writes every export of the program in both kinds (CSV and Excel workbook)
// into a folder, for a developer's look at what a spreadsheet program makes of them
// (scripts/export-check). The customer list comes from a few customers made here; the
// completed deliveries and the deposit list from the history server of the configuration
// given (agency-sim), for the demo store.
//
//   export-sample <quenbypc.conf> <folder>
//
// It runs the real windows on Qt's offscreen platform, answering their save dialogs with
// the folder's files; the working folder is $QUENBYPC_HOME, which should be a fresh one.

#include "core/clock.h"
#include "core/config.h"
#include "core/local_query.h"
#include "core/local_tables.h"
#include "customers/customer_management_dialog.h"
#include "history/delivery_history_dialog.h"
#include "ui_common/alert_window.h"
#include "ui_common/message_box.h"
#include "ui_common/save_file_chooser.h"
#include "web/web_client.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QPushButton>
#include <QSqlQuery>
#include <QTimer>

#include <cstdio>

namespace {

// Boxes are printed, never shown.
class PrintedBoxes : public MessageBoxPresenter {
public:
    int show(const MessageBoxRequest &request) override {
        std::fprintf(stderr, "[%s] %s\n", qPrintable(request.caption), qPrintable(request.text));
        return QMessageBox::Ok;
    }
};

class FixedFile : public SaveFileChooser {
public:
    QString path;
    QString chooseSaveFile(QWidget *, const QString &, const QString &, const QString &, QString *) override {
        return path;
    }
};

bool AddCustomers(LocalTables &tables) {
    struct Customer {
        int no;
        const char *tel1, *tel2, *addr1, *addr2, *memo;
    };
    const Customer customers[] = {
        {1, "01012345678", "0212345678", "서울 강남구 역삼동", "123-4", "문 앞에 두세요"},
        {2, "01098765432", "", "서울 서초구 서초동", "1555-1", "=1+2"},
        {3, "0315551234", "01000001111", "경기 성남시 분당구, 정자동", "10", "-500"},
    };
    QSqlQuery q = tables.query();
    for (const Customer &c : customers)
        if (!ExecLocalQuery(q,
                            QStringLiteral("INSERT INTO MEMBER (M_NO, M_TEL1, M_TEL2, M_ADDR1, M_ADDR2, M_BIGO, "
                                           "M_REGDATE) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                            QStringLiteral("Sample: "),
                            {c.no, QString::fromUtf8(c.tel1), QString::fromUtf8(c.tel2), QString::fromUtf8(c.addr1),
                             QString::fromUtf8(c.addr2), QString::fromUtf8(c.memo),
                             QStringLiteral("2026-12-01 09:30:00")}))
            return false;
    return true;
}

// Waits for the signal (at most 30 s); false on the time-out.
template <typename Signal> bool WaitFor(DeliveryHistoryDialog &dialog, Signal signal) {
    QEventLoop loop;
    QTimer::singleShot(30000, &loop, [&loop] { loop.exit(1); });
    QObject::connect(&dialog, signal, &loop, [&loop] { loop.exit(0); });
    return loop.exec() == 0;
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: export-sample <quenbypc.conf> <folder>\n");
        return 2;
    }
    const QDir out(args.at(2));
    PrintedBoxes boxes;
    // Every box of the windows is printed rather than shown.
    SetMessageBoxPresenter(&boxes);
    FixedFile file;
    Clock clock;
    LocalTables tables;
    if (!AddCustomers(tables)) {
        std::fprintf(stderr, "could not make the customers\n");
        return 1;
    }
    int failures = 0;
    auto exported = [&failures, &file] {
        const bool there = QFile::exists(file.path);
        std::printf("%s %s\n", there ? "wrote" : "FAILED", qPrintable(file.path));
        failures += there ? 0 : 1;
    };

    EventAlertWindow alert(QStringLiteral("Alert"));
    CustomerManagementDialog customers(tables, alert, clock, file, out.path());
    customers.show();
    for (const char *name : {"customers.csv", "customers.xlsx"}) {
        file.path = out.filePath(QLatin1String(name));
        customers.findChild<QPushButton *>(QStringLiteral("btn_excel1"))->click();
        exported();
    }
    customers.hide();

    const Config config = Config::load(args.at(1));
    web::WebClient web(config, clock);
    HistorySession session;
    session.storeid = QStringLiteral("demo");
    session.centerip = QStringLiteral("127.0.0.1");
    session.centerid = QStringLiteral("gn01");
    session.logserver = QStringLiteral("127.0.0.1");
    session.detailView1 = true;
    DeliveryHistoryDialog history(tables.database(), web, clock, session, out.path(), file);
    history.show();
    if (history.completedSearchRunning() && !WaitFor(history, &DeliveryHistoryDialog::completedSearchEnded)) {
        std::fprintf(stderr, "the completed search did not end\n");
        return 1;
    }
    for (const char *name : {"completed.csv", "completed.xlsx"}) {
        file.path = out.filePath(QLatin1String(name));
        history.btn_excel1Click();
        exported();
    }
    history.btn_search2Click();
    if (history.depositSearchRunning() && !WaitFor(history, &DeliveryHistoryDialog::depositSearchEnded)) {
        std::fprintf(stderr, "the deposit search did not end\n");
        return 1;
    }
    for (const char *name : {"deposit.csv", "deposit.xlsx"}) {
        file.path = out.filePath(QLatin1String(name));
        history.btn_excel2Click();
        exported();
    }
    return failures == 0 ? 0 : 1;
}
