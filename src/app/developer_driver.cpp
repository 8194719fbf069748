/*
 * Lets an outside process drive the main window over a local socket, one tab-separated command per
 * line and one compact JSON answer per line. onConnection wires each socket's lines to run, which
 * either reports stateJson or acts on visible dialogs and the order entry by setting fields and
 * pressing buttons as a user would. Every answer carries "ok", with a "why" text when one is
 * given. fromEnvironment starts it only when QUENBYPC_DRIVER_SOCKET names a socket path.
 */
#include "app/developer_driver.h"

#include "addresses/address_import_dialog.h"
#include "app/login_dialog.h"
#include "app/main_window.h"
#include "app/stall_meter.h"
#include "callerid/call_list_panel.h"
#include "dispatch/dispatch_controller.h"
#include "orders/address_form.h"
#include "orders/delivery_list_panel.h"
#include "orders/order_entry_panel.h"
#include "orders/order_submission.h"
#include "orders/pending_dispatches.h"

#include <QAbstractButton>
#include <QApplication>
#include <QJsonDocument>
#include <QLineEdit>
#include <QLocalSocket>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>

#include <cstdio>

namespace {

// Callers often pass a why together with a result that may be true, so a true answer can carry it
// as well.
QJsonObject Answer(bool ok, const QString &why = QString()) {
    QJsonObject o{{QStringLiteral("ok"), ok}};
    if (!why.isEmpty())
        o.insert(QStringLiteral("why"), why);
    return o;
}

// The first visible top-level widget of type T in topLevelWidgets order; nullptr when none is
// shown.
template <typename T> T *VisibleTopLevel() {
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *t = qobject_cast<T *>(w); t && t->isVisible())
            return t;
    return nullptr;
}

// The active modal box comes first; otherwise any visible top-level box.
QMessageBox *OpenMessageBox() {
    if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
        return box;
    return VisibleTopLevel<QMessageBox>();
}

// A hidden or disabled button is refused, as it is for a user, and the caller's answer is then
// false.
bool Press(QAbstractButton *button) {
    if (!button || !button->isVisible() || !button->isEnabled())
        return false;
    button->click();
    return true;
}

} // namespace

DeveloperDriver::DeveloperDriver(MainWindow &window, StallMeter *meter, QObject *parent)
    : QObject(parent), window_(window), meter_(meter) {
    // Only processes of the same user may connect to the socket.
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, &DeveloperDriver::onConnection);
}

DeveloperDriver::~DeveloperDriver() {
    server_.close();
}

bool DeveloperDriver::listen(const QString &path) {
    // A socket name left over from an earlier run would make listen fail, so it is removed first.
    QLocalServer::removeServer(path);
    return server_.listen(path);
}

void DeveloperDriver::onConnection() {
    while (QLocalSocket *socket = server_.nextPendingConnection()) {
        // Each socket is deleted once its peer disconnects.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
            // Only complete lines are run; a partial line waits in the buffer for the next
            // readyRead.
            while (socket->canReadLine()) {
                const QString line = QString::fromUtf8(socket->readLine()).trimmed();
                socket->write(QJsonDocument(run(line)).toJson(QJsonDocument::Compact) + '\n');
            }
        });
    }
}

QJsonObject DeveloperDriver::stateJson() const {
    QJsonObject s = Answer(true);
    const auto *login = VisibleTopLevel<LoginDialog>();
    s.insert(QStringLiteral("login_ready"), login && !login->isBusy());
    const auto *import = VisibleTopLevel<AddressImportDialog>();
    s.insert(QStringLiteral("import_ready"), import && !import->busy());
    // "started" turns true once the window's cycle trace holds the keep-alive text.
    s.insert(QStringLiteral("started"), window_.cycleTrace().contains(QStringLiteral("keep-alive started")));
    s.insert(QStringLiteral("link_up"), window_.dispatch().isUp());
    OrderEntryPanel &entry = window_.orderEntry();
    s.insert(QStringLiteral("entry_idle"), entry.isIdle());
    s.insert(QStringLiteral("entry_locked"), entry.lock() != OrderEntryPanel::Lock::None);
    s.insert(QStringLiteral("lookup_pending"), entry.addressLookupPending());
    s.insert(QStringLiteral("submitting"), window_.submission().state() != OrderSubmission::State::Idle);
    s.insert(QStringLiteral("send_enabled"), entry.sendButtonEnabled());
    s.insert(QStringLiteral("fee"), entry.addressForm().fee()->text());
    s.insert(QStringLiteral("phone"), entry.addressForm().phone()->text());
    s.insert(QStringLiteral("undispatched"), static_cast<int>(window_.pendingDispatches().undispatched().size()));
    s.insert(QStringLiteral("calls_listed"), window_.callList().rowCount());
    if (const QMessageBox *box = OpenMessageBox())
        s.insert(QStringLiteral("box"), box->windowTitle() + QStringLiteral(": ") + box->text());
    if (meter_)
        s.insert(QStringLiteral("stall_ms"), meter_->largestMs());
    return s;
}

// Missing tab fields read as empty through value(), so short lines never index past the list.
QJsonObject DeveloperDriver::run(const QString &line) {
    const QStringList f = line.split(QLatin1Char('\t'));
    const QString command = f.value(0);
    if (command == QLatin1String("state"))
        return stateJson();
    if (command == QLatin1String("login")) {
        auto *login = VisibleTopLevel<LoginDialog>();
        if (!login || login->isBusy())
            return Answer(false, QStringLiteral("no login window ready"));
        // Field 1 is the password; field 2, when present, replaces the id.
        if (f.size() > 2)
            login->idField().setText(f.value(2));
        login->passwordField().setText(f.value(1));
        return Answer(Press(&login->loginButton()), QStringLiteral("login button not available"));
    }
    if (command == QLatin1String("import")) {
        auto *import = VisibleTopLevel<AddressImportDialog>();
        if (!import || import->busy())
            return Answer(false, QStringLiteral("no import window ready"));
        // Every row whose dong column equals field 1 is checked; with no match nothing is saved.
        QTableWidget &grid = import->areaGrid();
        bool found = false;
        for (int r = 0; r < grid.rowCount(); ++r)
            if (QTableWidgetItem *dong = grid.item(r, AddressImportDialog::ColDong);
                dong && dong->text() == f.value(1)) {
                grid.item(r, AddressImportDialog::ColChosen)->setCheckState(Qt::Checked);
                found = true;
            }
        if (!found)
            return Answer(false, QStringLiteral("no such area"));
        return Answer(Press(&import->saveButton()), QStringLiteral("save button not available"));
    }
    OrderEntryPanel &entry = window_.orderEntry();
    if (command == QLatin1String("order")) {
        // Command, phone, price, area address and lot are required; field 5 (Addr3) reads empty
        // when absent.
        if (f.size() < 5)
            return Answer(false, QStringLiteral("order needs phone, price, area address and lot"));
        if (entry.lock() != OrderEntryPanel::Lock::None)
            return Answer(false, QStringLiteral("the order entry is locked"));
        // The entry is cleared first so nothing of an earlier order remains.
        entry.ClearOrderEntry();
        entry.addressForm().phone()->setText(f.value(1));
        entry.amountField().setText(f.value(2));
        entry.takeAreaAddress(f.value(3));
        entry.setFieldText(OrderField::Addr2, f.value(4));
        entry.setFieldText(OrderField::Addr3, f.value(5));
        entry.checkAddressOrAlert();
        // ok here reports only that the fields were set, whatever checkAddressOrAlert finds.
        return Answer(true);
    }
    if (command == QLatin1String("send"))
        return Answer(Press(&entry.sendButton()), QStringLiteral("send button not available"));
    if (command == QLatin1String("dismiss")) {
        QMessageBox *box = OpenMessageBox();
        if (!box)
            return Answer(false, QStringLiteral("no message box"));
        // The escape button is tried first, then the default button, then the box's first button.
        QAbstractButton *button = box->escapeButton();
        if (!button)
            button = box->defaultButton();
        if (!button && !box->buttons().isEmpty())
            button = box->buttons().constFirst();
        return Answer(Press(button), QStringLiteral("the box has no button to press"));
    }
    if (command == QLatin1String("stall-reset")) {
        if (!meter_)
            return Answer(false, QStringLiteral("no stall meter"));
        QJsonObject o = Answer(true);
        // The answer carries takeLargest's value as stall_ms.
        o.insert(QStringLiteral("stall_ms"), meter_->takeLargest());
        return o;
    }
    if (command == QLatin1String("resend"))
        return Answer(Press(&window_.deliveryList().resendButton()),
                      QStringLiteral("resend button not available"));
    if (command == QLatin1String("clear")) {
        if (entry.lock() != OrderEntryPanel::Lock::None)
            return Answer(false, QStringLiteral("the order entry is locked"));
        entry.ClearOrderEntry();
        return Answer(true);
    }
    return Answer(false, QStringLiteral("unknown command"));
}

// Returns nullptr when the variable is unset or the socket cannot be opened, so the program runs
// without a driver.
std::unique_ptr<DeveloperDriver> DeveloperDriver::fromEnvironment(MainWindow &window, StallMeter *meter) {
    const QString path = qEnvironmentVariable("QUENBYPC_DRIVER_SOCKET");
    if (path.isEmpty())
        return nullptr;
    auto driver = std::make_unique<DeveloperDriver>(window, meter);
    if (!driver->listen(path)) {
        std::fprintf(stderr, "developer driver: cannot listen at the given socket\n");
        return nullptr;
    }
    std::fprintf(stderr, "developer driver listening\n");
    return driver;
}
