/*
 * Reads agency-sim's journal for the tests and builds a main window on the configuration the sim
 * wrote, with optional changes, then drives its login and its shutdown. The journal helpers filter
 * the sim's recorded entries by action, by dispatch line code or by noted violations, and keep the
 * sim's order. A session shows the window, waits for the login window the login timer opens, types
 * the demo store's ID and password, and waits for the start signal and the dispatch link. Because
 * home_ is declared first, it is constructed before the configuration and services and destroyed
 * after them.
 */
#include "main_session.h"

#include <QTableView>

#include "app/login_dialog.h"
#include "dispatch/dispatch_controller.h"
#include "support/built_modules.h"

#include <QApplication>
#include <QJsonArray>
#include <QLineEdit>
#include <QSignalSpy>

QList<QJsonObject> JournalOf(const SimProcess &sim, const QString &action) {
    QList<QJsonObject> out;
    for (const QJsonObject &o : sim.journal())
        if (o.value(QStringLiteral("action")).toString() == action)
            out.append(o);
    return out;
}

// "items" is an array of [name, value] pairs; the first pair with the name wins, and "<missing>"
// makes a comparison fail visibly instead of matching an expected empty value.
QString JournalItem(const QJsonObject &entry, const QString &name) {
    for (const QJsonValue &v : entry.value(QStringLiteral("items")).toArray()) {
        const QJsonArray pair = v.toArray();
        if (pair.at(0).toString() == name)
            return pair.at(1).toString();
    }
    return QStringLiteral("<missing>");
}

// Only entries of kind "dispatch-in" count; a line such as "TD2001|demo|text" splits into three
// fields and is kept when its first field is the code.
QList<QStringList> LinesIn(const SimProcess &sim, const QString &code) {
    QList<QStringList> out;
    for (const QJsonObject &o : sim.journal()) {
        if (o.value(QStringLiteral("kind")).toString() != QLatin1String("dispatch-in"))
            continue;
        const QStringList fields = o.value(QStringLiteral("line")).toString().split(QLatin1Char('|'));
        if (fields.first() == code)
            out.append(fields);
    }
    return out;
}

QStringList JournalViolations(const SimProcess &sim) {
    QStringList out;
    for (const QJsonObject &o : sim.journal())
        for (const QJsonValue &v : o.value(QStringLiteral("violations")).toArray())
            out << v.toString();
    return out;
}

// `adjust` runs after services_ has been built on config_ but before the window is made, so the
// window is constructed with the adjusted configuration.
MainSession::MainSession(const SimProcess &sim, const std::function<void(Config &)> &adjust)
    : config_(Config::load(sim.configFile)), services_(clock_, config_, false) {
    if (adjust)
        adjust(config_);
    window_ = std::make_unique<MainWindow>(services_.ctx);
}

// Skipped when close() already ran, so the window's end notice is waited for only once.
MainSession::~MainSession() {
    if (!closed_)
        close();
}

LoginDialog *MainSession::waitForLoginWindow() {
    window_->show();
    LoginDialog *login = nullptr;
    // A null result after 15 seconds means the login window never came; the wait for its busy
    // checks is skipped then.
    WaitUntil([&] { return (login = window_->findChild<LoginDialog *>()) != nullptr; }, 15000);
    if (login)
        WaitUntil([&] { return !login->isBusy(); }, 15000);
    return login;
}

bool MainSession::login() {
    // The spy exists before the login window is shown, so a startupFinished emitted right after
    // the last Enter is not missed.
    QSignalSpy started(window_.get(), &MainWindow::startupFinished);
    LoginDialog *login = waitForLoginWindow();
    if (!login)
        return false;
    auto *id = login->findChild<QLineEdit *>(QStringLiteral("txt_id"));
    auto *pass = login->findChild<QLineEdit *>(QStringLiteral("txt_pass"));
    if (!id || !pass)
        return false;
    id->clear();
    QTest::keyClicks(id, QStringLiteral("demo"));
    QTest::keyClick(id, Qt::Key_Return);
    QTest::keyClicks(pass, QStringLiteral("demo1234!"));
    QTest::keyClick(pass, Qt::Key_Return);
    // The signal's first argument is the start's success flag; a start that finished but failed
    // counts as no login.
    if (!started.wait(20000) || !started.first().first().toBool())
        return false;
    return WaitUntil([this] { return window_->dispatch().isUp(); }, 15000);
}

// Resetting destroys the window without close(), so no closing steps run; closed_ is cleared so
// the destructor still closes the new window.
void MainSession::abandonWindow() {
    window_.reset();
    closed_ = false;
    window_ = std::make_unique<MainWindow>(services_.ctx);
}

void MainSession::close() {
    closed_ = true;
    window_->close();
    QCoro::waitFor(window_->waitForEndNotice());
}

// Cells are searched row by row and the first exact match is clicked; scrollTo brings it into the
// viewport so its visual rectangle is a real click point.
bool ClickCell(QTableView *grid, const QString &text) {
    QAbstractItemModel *m = grid->model();
    for (int r = 0; r < m->rowCount(); ++r)
        for (int c = 0; c < m->columnCount(); ++c) {
            const QModelIndex i = m->index(r, c);
            if (m->data(i).toString() != text)
                continue;
            grid->scrollTo(i);
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(i).center());
            return true;
        }
    return false;
}
