// The write-backs against a recording web poster and fake list, sounds and alerts: the items
// of every action, its client profile and time-out, the success rule, and the follow-ups in
// their order.

#include "dispatch/dispatch_framing.h"
#include "dispatch/dispatch_writebacks.h"
#include "core/local_tables.h"
#include "core/local_query.h"
#include "support/temp_home.h"

#include <QJsonObject>

#include <qcoro/qcorotimer.h>

#include <chrono>

#include <gtest/gtest.h>

#include <map>

namespace {

// kStore and kCenter come back as param1 and param4 at the head of every posted item list, and
// kStore as the second field of every line the runner sends.
const QString kStore = QStringLiteral("store1");
const QString kCenter = QStringLiteral("c01");

// This is the identity both runners are built with, so the expected items and sent lines below are
// spelled out with these two values.
StoreIdentity TestStore() {
    StoreIdentity s;
    s.storeid = kStore;
    s.centerid = kCenter;
    return s;
}
// The sale number appears as param3 in each post and in every "reload:" event, so one value ties a
// request to its follow-ups.
const QString kSale = QStringLiteral("261215120000");

// A canned answer for one action. The defaults (ok, results "1", records 1) are the answer the
// runner takes as confirmed; the failure test changes one part at a time to show that each part
// matters.
struct Reply {
    bool ok = true;
    QString results = QStringLiteral("1");
    int records = 1;
};

// Stands in for the list, the sounds and the alerts, and also for the poster and the line sender.
// Every call is appended to events as "kind:arguments", so a test can check the whole order of
// side effects with one list compare.
class Recorder : public WriteBackList, public WriteBackSounds, public WriteBackAlerts {
public:
    QStringList events;
    QList<web::WebRequest> requests;
    QList<OpenRequestRow> rows;
    QString customer = QStringLiteral("0");
    // Actions are matched by request.action.key1; an action without an entry gets a default Reply
    // and so succeeds.
    std::map<QString, Reply> replies; // by action; success when not named

    // Tests fill rows to put a sale in the open list with a status, an amount and a payment type;
    // the runner reads them here.
    QList<OpenRequestRow> openRequests() const override { return rows; }
    // The sale number is ignored, so one customer value answers for every sale; the local test
    // treats "0" as no linked customer.
    QString customerNumber(const QString &) const override { return customer; }
    QCoro::Task<> LoadDeliveryList(const QString &saleno) override {
        events << QStringLiteral("reload:") + saleno;
        co_return;
    }
    void ShowIncomingMessage(const QString &code, const QString &text, const QString &flag) override {
        events << QStringLiteral("message:%1|%2|%3").arg(code, text, flag);
    }
    void PlayEventSound(const QString &set) override { events << QStringLiteral("sound:") + set; }
    void showServerAlert(const QString &title, const QString &text, int ms) override {
        events << QStringLiteral("alert:%1|%2|%3").arg(title, text).arg(ms);
    }
    // The send always reports success, so no follow-up in these tests depends on a failed send.
    bool send(const QString &line) {
        events << QStringLiteral("send:") + line;
        return true;
    }
    // "post:" is recorded before the suspension and the request only after it. Any follow-up event
    // that appears after "post:x" therefore ran after the reply came back.
    QCoro::Task<web::WebResult> post(web::WebRequest request) {
        events << QStringLiteral("post:") + request.action.key1;
        // A real post suspends its caller; so does this one.
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        const auto it = replies.find(request.action.key1);
        const Reply reply = it == replies.end() ? Reply{} : it->second;
        requests << request;
        web::WebResult result;
        result.ok = reply.ok;
        // A failed reply has no body and only a Timeout failure; a successful one carries results
        // and records as JSON for the runner's success rule.
        if (reply.ok)
            result.reply = web::WebReply(QJsonObject{{QStringLiteral("results"), reply.results},
                                                      {QStringLiteral("records"), reply.records}});
        else
            result.failure = web::WebFailure::Timeout;
        co_return result;
    }
};

// Joins the items as name=value pairs with '&', in order and without encoding, so each expected
// string checks both the values and the order of the items.
QString Items(const web::WebRequest &r) {
    QStringList out;
    for (const web::FormItem &i : r.items)
        out << i.name + QLatin1Char('=') + i.value;
    return out.join(QLatin1Char('&'));
}

// delivered() takes both the raw text and its split fields, because it posts the whole line as
// param11.
DispatchLine LineOf(const QString &text) { return {text, DispatchFraming::SplitFields(text)}; }

// A completion line: field 2 the sale number, field 23 the payment type at the door.
QString CompletionLine(const QString &code, const QString &saleno, const QString &doorType) {
    // The fields are indexed from 0: the code, the center and the sale number take 0 to 2, the
    // placeholders v3 to v22 fill 3 to 22, and doorType lands at index 23, making 24 fields.
    QStringList f{code, QStringLiteral("c01"), saleno};
    for (int i = 3; i < 23; ++i)
        f << QStringLiteral("v%1").arg(i);
    f << doorType;
    return f.join(QLatin1Char('|'));
}

// This runner gets nullptr for the local tables, so none of these tests touches a customer table.
class WriteBacksTest : public ::testing::Test {
protected:
    Recorder rec;
    // The three rec arguments fill the list, sounds and alerts roles in turn; the lambdas route
    // posts and sends into the same recorder.
    DispatchWriteBackRunner runner{TestStore(),
                                   [this](web::WebRequest r) { return rec.post(std::move(r)); },
                                   [this](const QString &line) { return rec.send(line); },
                                   rec,
                                   rec,
                                   rec,
                                   nullptr};

    // waitFor runs an event loop until the task ends, which lets the 1 ms sleep inside post()
    // finish.
    void run(QCoro::Task<> task) { QCoro::waitFor(std::move(task)); }
    QStringList fields(const QString &text) { return DispatchFraming::SplitFields(text); }
};

struct Case {
    const char *name;
    QString line;
    QString action;     // expected key1 (empty: no post)
    QString itemsAfterHead; // expected items after param1, param3, param4
    QStringList followUps;  // events after the post, in order
};

TEST_F(WriteBacksTest, EachReceivedCodePostsItsItemsAndRunsItsFollowUps) {
    // Every write-back in the table starts with these three items; a case lists only what follows
    // them.
    const QString head = QStringLiteral("param1=store1&param3=%1&param4=c01").arg(kSale);
    const QString reload = QStringLiteral("reload:") + kSale;
    const QString alertFail = QStringLiteral("alert:배달요청|배달대행요청이 실패하였습니다.|1500");
    // For TD1020, field 2 ("ok" or "no") and field 3 ("1" or "4") choose among four outcomes, and
    // "no" with "4" does nothing. A 10-digit rider phone plays a sound and a 9-digit one does not.
    // A start state of 1 plays a sound and a state of 0 does not. A denial sends, sounds and
    // alerts before it reloads.
    const QList<Case> cases{
        {"dispatched", "TD1020|" + kSale + "|ok|1", "sendsuccess", "&param5=1",
         {reload, "sound:delivery_order"}},
        {"dispatch failed", "TD1020|" + kSale + "|no|1", "deliveryfault", "", {reload, alertFail}},
        {"cancelled", "TD1020|" + kSale + "|ok|4", "deliverycancel", "",
         {reload, "send:TD1070|store1|" + kSale + "\n"}},
        {"cancellation refused", "TD1020|" + kSale + "|no|4", "", "", {}},
        {"duplicate", "TD1021|" + kSale + "|no", "doublesaleno", "",
         {reload, "alert:배달요청|동일한 전표번호가 존재합니다.|1500"}},
        {"duplicate without no", "TD1021|" + kSale + "|ok", "", "", {}},
        {"denied", "TD1050|" + kSale, "deliverydeny", "",
         {"send:TD1050|store1|" + kSale + "\n", "sound:delivery_deny",
          "alert:배달요청|대행업무를 수행할 수 없습니다.\r업소에서 처리바랍니다.|1500", reload}},
        {"rider phone of 10", "TD2200|" + kSale + "|0101234567|홍길동", "sawonsave",
         "&param21=0101234567&param22=홍길동", {reload, "sound:officeman_complete"}},
        {"rider phone of 9", "TD2200|" + kSale + "|010123456|홍길동", "sawonsave",
         "&param21=010123456&param22=홍길동", {reload}},
        {"started, set off", "T030|" + kSale + "|x|1", "deliverystart", "&param22=1",
         {reload, "sound:officeman_start"}},
        {"started, state 0", "T030|" + kSale + "|x|0", "deliverystart", "&param22=0", {reload}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both lists are cleared for each case, so one case's events cannot leak into the next.
        rec.events.clear();
        rec.requests.clear();
        const QStringList f = fields(c.line);
        const QString code = f.value(0);
        // Each code goes to its own runner method; denied() takes only the sale number from field
        // 1.
        if (code == QLatin1String("TD1020"))
            run(runner.dispatchAnswer(f));
        else if (code == QLatin1String("TD1021"))
            run(runner.duplicateAnswer(f));
        else if (code == QLatin1String("TD1050"))
            run(runner.denied(f.value(1)));
        else if (code == QLatin1String("TD2200"))
            run(runner.riderAssigned(f));
        else if (code == QLatin1String("T030"))
            run(runner.deliveryStarted(f));
        // When no post is expected, nothing else may happen either: no reload, no sound and no
        // alert.
        if (c.action.isEmpty()) {
            EXPECT_TRUE(rec.events.isEmpty()) << rec.events.join(QLatin1Char(',')).toStdString();
            continue;
        }
        ASSERT_EQ(rec.requests.size(), 1);
        const web::WebRequest &r = rec.requests.first();
        EXPECT_EQ(r.action.key1, c.action);
        EXPECT_EQ(r.action.path, QStringLiteral("/appdata/quenbypc/quenbypcedit2.php"));
        EXPECT_EQ(Items(r), head + c.itemsAfterHead);
        // The post comes first, followed by exactly the listed follow-ups in that order.
        EXPECT_EQ(rec.events, QStringList{QStringLiteral("post:") + c.action} + c.followUps);
    }
}

TEST_F(WriteBacksTest, ClientProfileAndTimeOutFollowTheActionTable) {
    struct P {
        const char *line;
        web::ClientProfile profile;
        int timeoutMs;
    };
    // For example, "ok|1" posts HttpNamed with 7000 ms, while "ok|4" and a denial post HttpSingle
    // with 8000 ms.
    const QList<P> cases{
        {"TD1020|1|ok|1", web::ClientProfile::HttpNamed, 7000},
        {"TD1020|1|ok|4", web::ClientProfile::HttpSingle, 8000},
        {"TD1050|1", web::ClientProfile::HttpSingle, 8000},
        {"TD3073|x|1|2|3|1411220000|5|6", web::ClientProfile::FormPost, 15000},
        {"TD5001|x|1|a|b|c|7", web::ClientProfile::HttpSingle, 5000},
    };
    for (const P &p : cases) {
        SCOPED_TRACE(p.line);
        rec.requests.clear();
        const QStringList f = fields(QString::fromUtf8(p.line));
        if (f[0] == QLatin1String("TD1020"))
            run(runner.dispatchAnswer(f));
        else if (f[0] == QLatin1String("TD1050"))
            run(runner.denied(f[1]));
        else if (f[0] == QLatin1String("TD3073"))
            run(runner.cardRecord(f));
        else
            run(runner.addressCorrected(f));
        ASSERT_EQ(rec.requests.size(), 1);
        EXPECT_EQ(rec.requests[0].action.profile, p.profile);
        EXPECT_EQ(rec.requests[0].action.timeoutMs, p.timeoutMs);
        EXPECT_TRUE(rec.requests[0].onError) << "a failed write-back must not open an error box";
    }
}

TEST_F(WriteBacksTest, DispatchedRequestAlreadyAboveStatusZeroIsNotWrittenBackAgain) {
    // The row's sale number is padded with spaces, so a match here shows that the runner trims it.
    // A status of "2" then suppresses the dispatch write-back entirely, and resetting the status
    // to "0" lets it through.
    rec.rows = {{QStringLiteral(" ") + kSale + QStringLiteral(" "), QStringLiteral("2"), {}, {}, {}, {}, {}}};
    run(runner.dispatchAnswer(fields("TD1020|" + kSale + "|ok|1")));
    EXPECT_TRUE(rec.events.isEmpty());
    rec.rows[0].status = QStringLiteral("0");
    run(runner.dispatchAnswer(fields("TD1020|" + kSale + "|ok|1")));
    EXPECT_EQ(rec.events.value(0), QStringLiteral("post:sendsuccess"));
}

TEST_F(WriteBacksTest, AnUnconfirmedReplySkipsEveryFollowUp) {
    // The four failing shapes are: not ok, results "0", records 0, and records 2. Only results "1"
    // with exactly one record confirms these four actions.
    const QList<Reply> failures{{false, "1", 1}, {true, "0", 1}, {true, "1", 0}, {true, "1", 2}};
    for (const Reply &reply : failures) {
        SCOPED_TRACE(reply.results.toStdString() + " " + std::to_string(reply.records));
        for (const char *action : {"sendsuccess", "deliverydeny", "deliverysuccess", "deliverycardlog2"})
            rec.replies[QString::fromLatin1(action)] = reply;
        rec.events.clear();
        // The status is "0", so dispatchAnswer is not suppressed; the amount and type are given so
        // delivered() could build a notice.
        rec.rows = {{kSale, QStringLiteral("0"), {}, {}, {}, QStringLiteral("15,000"), QStringLiteral("01")}};
        run(runner.dispatchAnswer(fields("TD1020|" + kSale + "|ok|1")));
        run(runner.denied(kSale));
        run(runner.delivered(LineOf(CompletionLine(QStringLiteral("TD3071"), kSale, QStringLiteral("C")))));
        run(runner.cardRecord(fields("TD3073|x|" + kSale + "|A1|15000|1511220000|BC|00")));
        // Only the four posts appear: without a confirmed reply there is no send, sound, reload,
        // alert or notice.
        EXPECT_EQ(rec.events, (QStringList{"post:sendsuccess", "post:deliverydeny", "post:deliverysuccess",
                                           "post:deliverycardlog2"}));
    }
}

TEST_F(WriteBacksTest, DeliveredIsAcknowledgedThenSoundedReloadedAndNoticed) {
    struct D {
        const char *name;
        QString code, rowType, doorType;
        bool inList;
        QString notice; // empty: none
    };
    // The padded " 03 " and " C " still yield a notice, so both payment types are trimmed before
    // they are compared. Cash paid in cash yields no notice.
    const QList<D> cases{
        {"cash paid by card", "TD3071", "01", "C", true, " 원] 현금에서 카드결제로 변경되었습니다."},
        {"card paid in cash", "TD3072", "02", "K", true, " 원] 카드에서 현금결제로 변경되었습니다."},
        {"prepaid paid by card", "TD3071", " 03 ", " C ", true, " 원] 선결제에서 카드결제로 변경되었습니다."},
        {"cash paid in cash", "TD3071", "01", "K", true, ""},
        {"not in the list", "TD3071", "01", "C", false, ""},
    };
    for (const D &d : cases) {
        SCOPED_TRACE(d.name);
        rec.events.clear();
        rec.requests.clear();
        rec.rows.clear();
        if (d.inList)
            rec.rows = {{kSale, QStringLiteral("3"), {}, {}, {}, QStringLiteral("15,000"), d.rowType}};
        const QString text = CompletionLine(d.code, kSale, d.doorType);
        run(runner.delivered(LineOf(text)));
        ASSERT_EQ(rec.requests.size(), 1);
        // The posted items are param5=6, param6 set to the line's code, and param11 set to the
        // whole raw line.
        EXPECT_EQ(Items(rec.requests[0]), QStringLiteral("param1=store1&param3=%1&param4=c01&param5=6&param6=%2"
                                                         "&param11=%3")
                                              .arg(kSale, d.code, text));
        // The acknowledgement line is sent even for a sale that is not in the list; only the sound
        // depends on the list. The notice comes last, under code TD1070 with flag "0".
        QStringList expected{QStringLiteral("post:deliverysuccess"),
                             QStringLiteral("send:%1|store1|%2\n").arg(d.code, kSale)};
        if (d.inList)
            expected << QStringLiteral("sound:delivery_complete");
        expected << QStringLiteral("reload:") + kSale;
        if (!d.notice.isEmpty())
            expected << QStringLiteral("message:TD1070|[주문금액:15,000") + d.notice + QStringLiteral("|0");
        EXPECT_EQ(rec.events, expected);
    }
}

TEST_F(WriteBacksTest, CalltimeAndCardRecordItems) {
    // The time string goes through unchanged as param22.
    run(runner.timeChanged(kSale, QStringLiteral("2026-12-15 13:00:00")));
    ASSERT_EQ(rec.requests.size(), 1);
    EXPECT_EQ(Items(rec.requests[0]),
              QStringLiteral("param1=store1&param3=%1&param4=c01&param22=2026-12-15 13:00:00").arg(kSale));
    EXPECT_EQ(rec.events, (QStringList{"post:calltimeedit", "reload:" + kSale}));

    rec.events.clear();
    rec.requests.clear();
    // The padded sale number is trimmed for param3. Field 3 "A1 " becomes param6=A1, field 5
    // becomes param7, field 6 param8, field 4 param9 and field 7 param10.
    run(runner.cardRecord(fields("TD3073|x| " + kSale + "|A1 |15000|1511220930|BC|00")));
    ASSERT_EQ(rec.requests.size(), 1);
    EXPECT_EQ(Items(rec.requests[0]), QStringLiteral("param1=store1&param3=%1&param4=c01&param6=A1&param7=1511220930"
                                                     "&param8=BC&param9=15000&param10=00")
                                          .arg(kSale));
    // The echoed line keeps "A1 " with its trailing space, unlike param6.
    EXPECT_EQ(rec.events, (QStringList{"post:deliverycardlog2", "send:TD3073|store1|" + kSale + "|A1 \n"}));
}

TEST_F(WriteBacksTest, AddressCorrectionSucceedsOnAnyPositiveRecordCount) {
    // Here 3 records count as success, unlike the exactly-one rule of the other actions; 0 records
    // or a failed post do not.
    const QList<std::pair<Reply, bool>> cases{{{true, "1", 3}, true}, {{true, "1", 0}, false}, {{false, "1", 1}, false}};
    for (const auto &[reply, reloads] : cases) {
        rec.replies[QStringLiteral("sawonaddredit")] = reply;
        rec.events.clear();
        rec.requests.clear();
        // The padded sale number and " 1-2 " arrive trimmed, and the last field "12a" arrives as
        // param14=12.
        run(runner.addressCorrected(fields("TD5001|x| " + kSale + " |서울 중구| 1-2 |101호|12a")));
        ASSERT_EQ(rec.requests.size(), 1);
        EXPECT_EQ(Items(rec.requests[0]), QStringLiteral("param1=store1&param3=%1&param4=c01&param11=서울 중구"
                                                         "&param12=1-2&param13=101호&param14=12")
                                              .arg(kSale));
        // The list reloads only when the reply is confirmed.
        EXPECT_EQ(rec.events.contains("reload:" + kSale), reloads);
    }
}

// The local customer table: unlinking and the address correction, with bound values.
class WriteBacksLocalTest : public WriteBacksTest {
protected:
    TempHome home;
    LocalTables db;
    // Unlike runner, this runner has the local tables, so denials, deliveries and address
    // corrections also change MEMBER rows.
    DispatchWriteBackRunner local{TestStore(),
                                  [this](web::WebRequest r) { return rec.post(std::move(r)); },
                                  [this](const QString &line) { return rec.send(line); },
                                  rec,
                                  rec,
                                  rec,
                                  &db};

    // The values are bound rather than spliced into the SQL text.
    void addMember(int no, const QString &saleno) {
        QSqlQuery q = db.query();
        ASSERT_TRUE(ExecLocalQuery(q, QStringLiteral("INSERT INTO MEMBER (M_NO, M_ADDR1, M_ADDR2, M_ADDR3, M_SALENO) "
                                                     "VALUES (?, 'a1', 'a2', 'a3', ?)"),
                                   QStringLiteral("test:"), {no, saleno}));
    }
    QString column(int no, const QString &name) {
        QSqlQuery q = db.query();
        if (!OpenLocalQuery(q, QStringLiteral("SELECT %1 FROM MEMBER WHERE M_NO = ?").arg(name), QStringLiteral("t:"),
                            {no}))
            return QStringLiteral("<none>");
        return q.value(0).toString();
    }
};

TEST_F(WriteBacksLocalTest, UnlinkHappensEvenWhenThePostFails) {
    // This sale number is made of quotes and an OR. Row 3 must match it literally; if it matched
    // as SQL, row 2 would lose "other" too.
    const QString hostile = QStringLiteral("1' OR '1'='1");
    addMember(1, kSale);
    addMember(2, QStringLiteral("other"));
    addMember(3, hostile);
    // The failed post still unlinks row 1, and because the reply is not confirmed, no follow-up
    // events appear.
    rec.replies[QStringLiteral("deliverydeny")] = Reply{false, "1", 1};
    run(local.denied(kSale));
    EXPECT_EQ(column(1, QStringLiteral("M_SALENO")), QString());
    EXPECT_EQ(column(2, QStringLiteral("M_SALENO")), QStringLiteral("other"));
    EXPECT_EQ(rec.events, QStringList{QStringLiteral("post:deliverydeny")});

    // A delivery unlinks only the row whose sale number equals the line's sale number.
    run(local.delivered(LineOf(CompletionLine(QStringLiteral("TD3071"), hostile, QStringLiteral("K")))));
    EXPECT_EQ(column(3, QStringLiteral("M_SALENO")), QString());
    EXPECT_EQ(column(2, QStringLiteral("M_SALENO")), QStringLiteral("other"));
}

TEST_F(WriteBacksLocalTest, AddressCorrectionUpdatesOnlyTheLinkedCustomer) {
    addMember(7, kSale);
    addMember(8, kSale);
    // Both 7 and 8 carry the sale number, but only the customer number the list reports (7) gets
    // the new address.
    rec.customer = QStringLiteral("7");
    run(local.addressCorrected(fields("TD5001|x|" + kSale + "|새 주소|2-3|201호|0")));
    EXPECT_EQ(column(7, QStringLiteral("M_ADDR1")), QStringLiteral("새 주소"));
    EXPECT_EQ(column(7, QStringLiteral("M_ADDR3")), QStringLiteral("201호"));
    EXPECT_EQ(column(8, QStringLiteral("M_ADDR1")), QStringLiteral("a1"));

    // With customer "0" no row changes, but the post still goes out.
    rec.customer = QStringLiteral("0");
    rec.requests.clear();
    run(local.addressCorrected(fields("TD5001|x|" + kSale + "|다른 주소|2-3|201호|0")));
    EXPECT_EQ(column(8, QStringLiteral("M_ADDR1")), QStringLiteral("a1"));
    EXPECT_EQ(rec.requests.size(), 1) << "posted without a local customer";
}

TEST(PaymentChangeNotice, OnlyARealChangeBuildsANotice) {
    // The arguments are the row's payment type, the door's type and the amount, which is copied
    // into the text as given.
    EXPECT_EQ(PaymentChangeNotice("01", "A", "9,000"), QStringLiteral("[주문금액:9,000 원] 현금에서 선결제로 변경되었습니다."));
    EXPECT_EQ(PaymentChangeNotice("02", "A", "1"), QStringLiteral("[주문금액:1 원] 카드에서 선결제로 변경되었습니다."));
    EXPECT_EQ(PaymentChangeNotice("03", "K", "1"), QStringLiteral("[주문금액:1 원] 선결제에서 현금결제로 변경되었습니다."));
    // A door type that matches the row's type yields no notice ("02" with "C", "03" with "A"), and
    // neither does an empty type on either side.
    for (const auto &[row, door] : QList<std::pair<QString, QString>>{{"02", "C"}, {"03", "A"}, {"", "C"}, {"01", ""}})
        EXPECT_FALSE(PaymentChangeNotice(row, door, "1").has_value()) << row.toStdString() << door.toStdString();
}

} // namespace
