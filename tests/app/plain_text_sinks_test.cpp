// Text from outside the program is shown as text in every widget that would otherwise read
// it as markup: fed "<b>x</b>" and an <img> naming a FIFO, each sink shows both literally, and
// rendering it neither loads the picture nor stops the event loop. A thread stands watch: a
// sink that is stuck opening the FIFO is let go (its open is answered) and the case fails.

#include "app/main_window.h"
#include "app/store_session.h"
#include "callerid/call_list_panel.h"
#include "core/local_query.h"
#include "messaging/message_panel.h"
#include "offline_app.h"
#include "support/wait_until.h"
#include "ui_common/alert_window.h"
#include "ui_common/message_box.h"

#include <QApplication>
#include <QLabel>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTableWidget>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QToolTip>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Answers a reader stuck opening the FIFO once the main thread has not come back for a
// while, so that a failing case ends instead of hanging.
class FifoWatch {
public:
    explicit FifoWatch(const QByteArray &fifo) : fifo_(fifo), thread_([this] { watch(); }) {}
    ~FifoWatch() { stop(); }
    void stop() {
        done_ = true;
        if (thread_.joinable())
            thread_.join();
    }
    bool hadToRelease() const { return released_; }

private:
    void watch() {
        const auto start = std::chrono::steady_clock::now();
        while (!done_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (std::chrono::steady_clock::now() - start < std::chrono::seconds(8))
                continue;
            const int fd = ::open(fifo_.constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) { // someone was waiting to read it
                released_ = true;
                ::close(fd);
            }
        }
    }
    QByteArray fifo_;
    std::atomic<bool> done_{false};
    std::atomic<bool> released_{false};
    std::thread thread_;
};

// What a sink shows: the widget that renders it and its text in the format it will be read.
struct Shown {
    QWidget *widget = nullptr;
    QString text;
    Qt::TextFormat format = Qt::AutoText;
};

// The text as the staff read it.
QString ReadAs(const Shown &s) {
    const bool rich = s.format == Qt::RichText || (s.format == Qt::AutoText && Qt::mightBeRichText(s.text));
    if (!rich)
        return s.text;
    QTextDocument document;
    document.setHtml(s.text);
    return document.toPlainText();
}

Shown LabelShowing(QLabel *label, const QString &text) {
    if (!label)
        return {};
    label->setText(text);
    return {label, label->text(), label->textFormat()};
}

class NoForm : public CallTarget {
public:
    bool takeCallIfIdle(const IncomingCall &) override { return false; }
    bool takeCall(const IncomingCall &) override { return false; }
};

class PlainTextSinks : public ::testing::Test, protected OfflineApp {};

TEST_F(PlainTextSinks, OutsideTextShowsLiterallyAndNeverLoadsAPicture) {
    const QString fifo = home.file(QStringLiteral("never.fifo"));
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    const QString poison = QStringLiteral("<b>x</b><img src=\"%1\">").arg(fifo);

    config.setCallerIdSource(QStringLiteral("socket"));
    auto window = makeWindow(QSize(1366, 728));
    const auto windowLabel = [&window](const char *name) {
        return window->findChild<QLabel *>(QLatin1String(name));
    };

    EventAlertWindow alert(QStringLiteral("alter_server"));
    MessagePanel messages;
    NoForm form;
    CallListPanel calls(*dm, clock, form);
    std::unique_ptr<QMessageBox> box;

    struct Sink {
        const char *name;
        std::function<Shown(const QString &)> feed;
    };
    const QList<Sink> sinks{
        {"message box (login refusal, password change, refused request)",
         [&](const QString &t) {
             MessageBoxRequest r;
             r.caption = QStringLiteral("로그인");
             r.text = t;
             r.icon = QMessageBox::Information;
             r.buttons = QMessageBox::Ok;
             box = BuildMessageBox(r);
             box->show();
             return Shown{box.get(), box->text(), box->textFormat()};
         }},
        {"alert window",
         [&](const QString &t) {
             ShowEventAlert(&alert, t, t, 1000);
             return Shown{alert.label(), alert.label()->text(), alert.label()->textFormat()};
         }},
        {"call list tooltip (the customer address)",
         [&](const QString &t) {
             calls.HandleIncomingCall({QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("01012345678")});
             QSqlQuery q = dm->query();
             ExecLocalQuery(q, QStringLiteral("UPDATE MEMBER SET m_addr1 = ?"), QStringLiteral("test: "), {t});
             calls.HandleIncomingCall({QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("01012345678")});
             auto *grid = calls.findChild<QTableWidget *>(QStringLiteral("grid_tel_list"));
             QString tip; // the call of the poisoned customer: the longest tooltip
             for (int row = 0; grid && row < grid->rowCount(); ++row)
                 if (QTableWidgetItem *item = grid->item(row, CallListPanel::Phone); item && item->toolTip().size() > tip.size())
                     tip = item->toolTip();
             QToolTip::showText(QPoint(20, 20), tip);
             for (QWidget *w : QApplication::topLevelWidgets())
                 if (auto *l = qobject_cast<QLabel *>(w); l && l->isVisible() &&
                                                          w->objectName() == QLatin1String("qtooltip_label"))
                     return Shown{l, l->text(), l->textFormat()};
             return Shown{};
         }},
        {"message panel box",
         [&](const QString &t) {
             messages.addLine(MessageBoxKind::Agency, {MessageLineKind::Received, "03-07", "09:05", t});
             auto *edit = messages.findChild<QTextEdit *>(QStringLiteral("edt_delivery_msg"));
             return Shown{edit, edit ? edit->toPlainText() : QString(), Qt::PlainText};
         }},
        {"agency phone in the status bar",
         [&](const QString &t) { return LabelShowing(windowLabel("StatusBar1_panel1"), StatusPanelMarkup(t)); }},
        {"link status in the status bar", [&](const QString &t) { return LabelShowing(windowLabel("StatusBar1_panel2"), t); }},
        {"delivery counts", [&](const QString &t) { return LabelShowing(windowLabel("lbl_delivery_status"), t); }},
        {"deposit", [&](const QString &t) { return LabelShowing(windowLabel("lbl_delivery_money"), t); }},
        {"caller-ID state", [&](const QString &t) { return LabelShowing(windowLabel("lbl_callerid_status"), t); }},
    };

    for (const Sink &sink : sinks) {
        SCOPED_TRACE(sink.name);
        FifoWatch watch(fifo.toLocal8Bit());
        const Shown shown = sink.feed(poison);
        ASSERT_NE(shown.widget, nullptr);
        const QString read = ReadAs(shown);
        EXPECT_TRUE(read.contains(QStringLiteral("<b>x</b>"))) << read.toStdString();
        EXPECT_TRUE(read.contains(QStringLiteral("<img src="))) << read.toStdString();
        shown.widget->grab(); // lays the text out and paints it as shown
        bool ticked = false;
        QTimer::singleShot(0, [&ticked] { ticked = true; });
        EXPECT_TRUE(WaitUntil([&] { return ticked; }));
        watch.stop();
        EXPECT_FALSE(watch.hadToRelease()) << "rendering opened the FIFO and waited on it";
    }
    QToolTip::hideText();
    box.reset();
    finish(std::move(window));
}

} // namespace
