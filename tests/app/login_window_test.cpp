// The login window driven as a user drives it, against small HTTP servers on loopback:
// the order server's clock check in plain HTTP, the maker's login and the centre-info
// load over TLS with a test CA.

#include "app/login_settings_file.h"
#include "app/login_dialog.h"
#include "app/password_verifier.h"
#include "support/fake_credential_store.h"
#include "platform/single_instance.h"
#include "support/fake_platform.h"
#include "platform/system_clock_setter.h"
#include "core/clock.h"
#include "core/local_tables.h"
#include "support/fake_message_box.h"
#include "core/local_query.h"
#include "core/paths.h"
#include "core/settings_rows.h"
#include "support/loopback_http_server.h"
#include "support/temp_home.h"
#include "web/request_key.h"
#include "web/web_actions.h"
#include "web/web_client.h"

#include <QCheckBox>
#include <QFile>
#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Path of the companyload login request, answered by the TLS server.
const QString kLoadPath = QStringLiteral("/appdata/quenbypc/quenbypcload.asp");
// Path of the opening clock check, answered by the plain server.
const QString kClockPath = QStringLiteral("/api/naver/jibun.php");

// Polls done every 10 ms; QTest::qWait keeps the event loop running, so network replies and the
// window's own steps go on meanwhile. Returns false once ms milliseconds (15 seconds by default)
// pass without done.
bool WaitUntil(const std::function<bool()> &done, int ms = 15000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QTest::qWait(10);
    }
    return true;
}

// A store row with every field the login reads; all the listed names get "1" before a few are
// given real values below. Removing one of them ends the attempt, as
// RowWithoutAFieldEndsTheAttemptSilently shows.
QJsonObject StoreRow() {
    QJsonObject row;
    const char *names[] = {"note2", "tel1", "addr2", "addr3", "sunday", "monday", "tuesday", "wednesday",
                           "thursday", "friday", "saturday", "vancompany", "comktmx", "comktmy",
                           "arrivetimeminus", "detailview2", "logurl", "pickupToSettle", "deliverybankinfo",
                           "centertel2"};
    for (const char *n : names)
        row.insert(QString::fromLatin1(n), QStringLiteral("1"));
    // A two-character centerid such as "AB" is refused for good, so this value must stay longer.
    row[QStringLiteral("centerid")] = QStringLiteral("C001");
    row[QStringLiteral("centerip")] = QStringLiteral("10.1.2.3");
    row[QStringLiteral("company")] = QStringLiteral("행복치킨");
    row[QStringLiteral("addr1")] = QStringLiteral("서울특별시 중구 태평로1가");
    row[QStringLiteral("ptime1")] = QStringLiteral("9:00");
    row[QStringLiteral("ptime2")] = QStringLiteral("23:00");
    row[QStringLiteral("vanzcode")] = QStringLiteral("123456");
    row[QStringLiteral("sendtype1")] = QStringLiteral("1");
    row[QStringLiteral("sendtype2")] = QStringLiteral("0");
    // An empty arriveminute is what the tests see as 15 arrival minutes, in the session and in the
    // stored agency row.
    row[QStringLiteral("arriveminute")] = QStringLiteral("");
    // With "0" a second running copy is refused; the value is also written to the settings file.
    row[QStringLiteral("multishow")] = QStringLiteral("0");
    row[QStringLiteral("centertel")] = QStringLiteral("02-1234-5678");
    row[QStringLiteral("detailview1")] = QStringLiteral("0");
    return row;
}

// records is a QJsonValue so cases can send it as a string or a number; the row is the only
// element of rows, and msg is the server's message shown on a refusal.
QByteArray LoginReply(const QString &results, const QJsonValue &records, const QString &serverdate,
                      const QJsonObject &row = StoreRow(), const QString &msg = QString()) {
    QJsonObject o{{"results", results}, {"records", records}, {"serverdate", serverdate},
                  {"msg", msg}, {"rows", QJsonArray{row}}};
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

class LoginWindowTest : public ::testing::Test {
protected:
    // The openssl files are made once for the whole suite; tls_ must exist before any fixture is
    // built, because secure_ is constructed from *tls_.
    static void SetUpTestSuite() { tls_ = new TlsFiles; }
    static void TearDownTestSuite() { delete tls_; tls_ = nullptr; }

    // Each test starts at 2026-12-15 10:00 Korean time, with the clock check answering the same
    // date and an accepted login reply dated today. Port 80 of the order server goes to the plain
    // server; its port 45626 and the maker's port 443 go to the TLS server, checked against the
    // test CA.
    void SetUp() override {
        ASSERT_TRUE(tls_->ok());
        ASSERT_TRUE(plain_.isListening());
        ASSERT_TRUE(secure_.isListening());
        clock_.setKoreanTime(QDateTime(QDate(2026, 12, 15), QTime(10, 0)));
        config_.setCaFile(tls_->caFile());
        config_.setRequestKeyAddend(1234);
        config_.setEndpoint(QStringLiteral("order"), 80, plain_.hostPort());
        config_.setEndpoint(QStringLiteral("order"), 45626, secure_.hostPort());
        config_.setEndpoint(QStringLiteral("maker"), 443, secure_.hostPort());
        // Nothing listens where plain HTTP would send the credentials.
        config_.setEndpoint(QStringLiteral("maker"), 80, QStringLiteral("127.0.0.1:1"));
        // Paths without a reply of their own are not found.
        plain_.setReply(CannedReply::notFound());
        secure_.setReply(CannedReply::notFound());
        plain_.setReply(kClockPath, {200, R"({"serverdate":"2026-12-15","servertime":"10:00:00"})"});
        setLoginReply(LoginReply("1", 1, today()));
        // The blanks around the serial are trimmed before it is sent as param6.
        session_.pcserial = QStringLiteral(" SN-42 ");
    }

    // Same yyyy-MM-dd form as serverdate, so a reply built with today() passes the date check.
    QString today() const { return clock_.today().toString(QStringLiteral("yyyy-MM-dd")); }
    void setLoginReply(const QByteArray &body, const QByteArray &type = "application/json") {
        secure_.setReply(kLoadPath, {200, body, type});
    }

    // Opens a fresh window and waits for its opening checks.
    LoginDialog *open() {
        // The client and window are built at each open, after the test has changed config_, clock_
        // or the stored rows.
        web_ = std::make_unique<web::WebClient>(config_, clock_);
        window_ = std::make_unique<LoginDialog>(
            LoginServices{clock_, *web_, dm_.database(), credentials_, clockSetter_, instance_, QString()},
            session_);
        // The spy is attached before show so a quick openingFinished is not missed; EXPECT rather
        // than ASSERT because the ASSERT macros need a void function.
        QSignalSpy opened(window_.get(), &LoginDialog::openingFinished);
        window_->show();
        EXPECT_TRUE(opened.wait(15000));
        return window_.get();
    }
    template <typename W> W *child(const char *name) {
        return window_->findChild<W *>(QString::fromLatin1(name));
    }
    // Types ID and password and presses Enter in each field; waits for the attempt.
    void typeAndLogin(const QString &id, const QString &pass) {
        auto *txtId = child<QLineEdit>("txt_id");
        auto *txtPass = child<QLineEdit>("txt_pass");
        // Fields are cleared first since an opening can fill them from the remembered ID and
        // password.
        txtId->clear();
        txtPass->clear();
        QTest::keyClicks(txtId, id);
        QTest::keyClick(txtId, Qt::Key_Return);
        EXPECT_EQ(window_->focusWidget(), txtPass);
        QTest::keyClicks(txtPass, pass);
        QTest::keyClick(txtPass, Qt::Key_Return);
        // The attempt is over when the window is idle again or has closed on acceptance or
        // refusal.
        EXPECT_TRUE(WaitUntil([&] { return !window_->isBusy() || !window_->isVisible(); }));
    }
    // Each box as "caption|text"; a box without a caption starts with "|".
    QStringList boxTexts() const {
        QStringList out;
        for (const auto &c : boxes_.calls())
            out << c.caption + QLatin1Char('|') + c.text;
        return out;
    }
    std::optional<StoreUserRow> storedUser() { return ReadStoreUserRow(dm_.database()); }
    void storeOfflineCopy(const QString &id, const QString &pass) {
        EnsureLoginRows(dm_.database());
        StoreUserRow user;
        user.loginId = id;
        user.verifier = PasswordVerifier::Make(pass);
        user.company = QStringLiteral("저장된가게");
        user.addr1 = QStringLiteral("경기도 안산시 단원구");
        user.vanCode = QStringLiteral("12");
        ASSERT_TRUE(WriteStoreUserRow(dm_.database(), user));
        AgencyRow agency;
        agency.centerId = QStringLiteral("C777");
        agency.centerIp = QStringLiteral("10.9.9.9");
        agency.serviceFrom = QStringLiteral("08:00");
        agency.serviceTo = QStringLiteral("23:59");
        agency.sendType1 = 1;
        ASSERT_TRUE(WriteAgencyRow(dm_.database(), agency));
    }

    static TlsFiles *tls_;
    // Declared first, so the temporary home is in place before the tables, fakes and window are
    // built, and outlives them.
    TempHome home_;
    LocalTables dm_;
    FakeMessageBoxPresenter boxes_;
    FakeCredentialStore credentials_;
    FakeSystemClockSetter clockSetter_;
    bool lockHeld_ = false;
    // The fake lock reports through lockHeld_: true after a login means the lock was taken, and
    // setting it true beforehand stands for another running copy.
    FakeSingleInstance instance_{&lockHeld_};
    ManualClock clock_{QDateTime::currentDateTimeUtc()};
    Config config_;
    LoopbackHttpServer plain_;
    LoopbackHttpServer secure_{*tls_};
    StoreSession session_;
    std::unique_ptr<web::WebClient> web_;
    std::unique_ptr<LoginDialog> window_;
};

TlsFiles *LoginWindowTest::tls_ = nullptr;

} // namespace

TEST_F(LoginWindowTest, OnlineLoginIsAcceptedAndStored) {
    open();
    EXPECT_TRUE(session_.online);
    EXPECT_TRUE(child<QCheckBox>("chk_secret")->isChecked());
    EXPECT_FALSE(child<QCheckBox>("chk_secret")->isEnabled());
    EXPECT_FALSE(child<QCheckBox>("chk_secret")->toolTip().isEmpty());
    EXPECT_EQ(window_->windowTitle(), QStringLiteral("사용자인증"));
    EXPECT_EQ(window_->focusWidget(), child<QLineEdit>("txt_id")) << "no ID remembered yet";
    child<QCheckBox>("cbx_save_pass")->setChecked(true);
    // The blanks around both entries are trimmed before use: the request carries "store01" and
    // "Pw!1234".
    typeAndLogin(QStringLiteral("Store01 "), QStringLiteral(" Pw!1234 "));

    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join(';').toStdString();
    EXPECT_EQ(session_.outcome, LoginOutcome::Accepted);
    EXPECT_EQ(window_->result(), QDialog::Accepted);
    // The session's store ID is lowercased, and the terminal ID is that ID followed by "-pc".
    EXPECT_EQ(session_.identity.storeid, QStringLiteral("store01"));
    EXPECT_EQ(session_.identity.terminalid, QStringLiteral("store01-pc"));
    EXPECT_EQ(session_.schedule.start, QTime(23, 59));
    EXPECT_EQ(session_.terms.arriveMinutes, 15);
    EXPECT_EQ(session_.centertel, QStringLiteral("02-1234-5678"));
    EXPECT_EQ(session_.profile.sido, QStringLiteral("서울특별시"));
    EXPECT_TRUE(lockHeld_);

    const auto sent = secure_.requestsTo(kLoadPath);
    ASSERT_EQ(sent.size(), 1);
    QStringList names;
    for (const auto &item : sent[0].formItems())
        names << item.first;
    // Exactly these five form items, in this order, go with the login.
    EXPECT_EQ(names, QStringList({"key1", "key2", "param1", "param2", "param6"}));
    EXPECT_EQ(sent[0].item("key1"), QStringLiteral("companyload"));
    EXPECT_EQ(sent[0].item("key2"), RequestKey(clock_, config_));
    EXPECT_EQ(sent[0].item("param1"), QStringLiteral("store01"));
    // The password travels as typed, minus blanks, inside the TLS connection.
    EXPECT_EQ(sent[0].item("param2"), QStringLiteral("Pw!1234"));
    EXPECT_EQ(sent[0].item("param6"), QStringLiteral("SN-42"));

    const auto user = storedUser();
    ASSERT_TRUE(user.has_value());
    // The stored user row keeps the ID in its typed case, while the settings file below holds it
    // lowercased.
    EXPECT_EQ(user->loginId, QStringLiteral("Store01"));
    EXPECT_EQ(user->company, QStringLiteral("행복치킨"));
    EXPECT_TRUE(PasswordVerifier::Verify(user->verifier, QStringLiteral("Pw!1234")));
    const auto agency = ReadAgencyRow(dm_.database());
    ASSERT_TRUE(agency.has_value());
    EXPECT_EQ(agency->centerIp, QStringLiteral("10.1.2.3"));
    EXPECT_EQ(agency->arriveMinute, 15);
    EXPECT_EQ(agency->sendType1, 1);

    const auto file = LoginSettingsFile().read();
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(file->id, QStringLiteral("store01"));
    EXPECT_EQ(file->multishow, QStringLiteral("0"));
    EXPECT_TRUE(file->passwordKept);
    // With the box ticked the password goes to the credential store under C_P, and the settings
    // file only records that it was kept.
    EXPECT_EQ(credentials_.entries().value(QStringLiteral("C_P")), QStringLiteral("Pw!1234"));

    // The next opening fills both fields and ticks the box.
    session_ = StoreSession{};
    // The session is reset so the second opening starts like a new run; with an ID remembered,
    // focus goes to the password field.
    open();
    EXPECT_EQ(child<QLineEdit>("txt_id")->text(), QStringLiteral("store01"));
    EXPECT_EQ(child<QLineEdit>("txt_pass")->text(), QStringLiteral("Pw!1234"));
    EXPECT_TRUE(child<QCheckBox>("cbx_save_pass")->isChecked());
    EXPECT_EQ(window_->focusWidget(), child<QLineEdit>("txt_pass"));
}

TEST_F(LoginWindowTest, UntickedRememberForgetsThePassword) {
    // A password left in the credential store from before is removed when the box stays unticked.
    credentials_.setEntry(QStringLiteral("C_P"), QStringLiteral("old"));
    open();
    typeAndLogin(QStringLiteral("store01"), QStringLiteral("pw"));
    EXPECT_EQ(session_.outcome, LoginOutcome::Accepted);
    EXPECT_FALSE(credentials_.entries().contains(QStringLiteral("C_P")));
    EXPECT_FALSE(LoginSettingsFile().read().value_or(LoginSettings{}).passwordKept);
}

TEST_F(LoginWindowTest, RefusalsKeepTheWindowOpen) {
    const QString yesterday = clock_.today().addDays(-1).toString(QStringLiteral("yyyy-MM-dd"));
    const struct {
        const char *name;
        QString results;
        QJsonValue records;
        QString serverdate;
        QString shown;
    } cases[] = {
        {"refused", "0", "1", today(), QStringLiteral("사용인증|등록되지 않은 업소입니다.")},
        {"no_records", "1", "0", today(), QStringLiteral("사용인증|등록되지 않은 업소입니다.")},
        {"date_off", "0", 1, yesterday, QStringLiteral("사용인증|컴퓨터 날짜 확인 후 사용하세요.")},
    };
    // One window serves every case, each with a fresh reply and cleared boxes; results "0",
    // records "0" and a serverdate of yesterday are each refused with the window open, the login
    // button enabled and no user row stored, and the stale date shows the date warning instead of
    // the server's msg.
    open();
    for (const auto &c : cases) {
        boxes_.clear();
        setLoginReply(LoginReply(c.results, c.records, c.serverdate, StoreRow(),
                                 QStringLiteral("등록되지 않은 업소입니다.")));
        typeAndLogin(QStringLiteral("store01"), QStringLiteral("pw"));
        EXPECT_EQ(boxTexts(), QStringList{c.shown}) << c.name;
        EXPECT_TRUE(window_->isVisible()) << c.name;
        EXPECT_TRUE(session_.outcome == LoginOutcome::None) << c.name;
        EXPECT_TRUE(child<QPushButton>("btn_login")->isEnabled()) << c.name;
        EXPECT_TRUE(storedUser().value_or(StoreUserRow{}).loginId.isEmpty()) << c.name;
    }
}

TEST_F(LoginWindowTest, TheDateWarningComparesTheMachinesOwnDate) {
    // The machine is a day behind; the opening check learns the server's time.
    clock_.setKoreanTime(QDateTime(QDate(2026, 12, 14), QTime(10, 0)));
    // The reply refuses the store and is dated 2026-12-15.
    setLoginReply(LoginReply("0", "1", QStringLiteral("2026-12-15"), StoreRow(),
                             QStringLiteral("등록되지 않은 업소입니다.")));
    open();
    // After the opening clock check the program's clock already reads 2026-12-15, yet the date
    // warning below still appears, so the comparison uses the machine date set by setKoreanTime.
    ASSERT_EQ(clock_.today(), QDate(2026, 12, 15)) << "the program's clock follows the server";
    typeAndLogin(QStringLiteral("store01"), QStringLiteral("pw"));
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("사용인증|컴퓨터 날짜 확인 후 사용하세요.")});
    EXPECT_EQ(session_.outcome, LoginOutcome::None);

    // With the machine's date right, the server's own message is shown.
    clock_.setKoreanTime(QDateTime(QDate(2026, 12, 15), QTime(10, 0)));
    // Once the machine date matches the server's, the refusal shows the server's msg.
    boxes_.clear();
    typeAndLogin(QStringLiteral("store01"), QStringLiteral("pw"));
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("사용인증|등록되지 않은 업소입니다.")});
}

TEST_F(LoginWindowTest, AnUnreachableLoginServerIsReportedInKoreanBeforeTheOfflineLogin) {
    // A stored copy exists, and nothing listens on port 1, so the TLS connection is refused before
    // any reply.
    storeOfflineCopy(QStringLiteral("Store01"), QStringLiteral("pw!1"));
    config_.setEndpoint(QStringLiteral("maker"), 443, QStringLiteral("127.0.0.1:1"));
    open();
    ASSERT_TRUE(boxTexts().isEmpty()) << boxTexts().join(';').toStdString();
    typeAndLogin(QStringLiteral("store01"), QStringLiteral("pw!1"));
    // The refusal is named in Korean in an error box, and the login then goes on from the stored
    // copy.
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("사용인증|서버에 연결할 수 없습니다 (연결 거부).")});
    EXPECT_EQ(boxes_.last().kind, BoxKind::Error);
    EXPECT_EQ(session_.outcome, LoginOutcome::Accepted) << "the stored copy still lets the store in";
    // The info log keeps the network's own reason.
    QFile log(Paths::InfoLogFile());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The info log gets an entry naming the failed request's key, companyload.
    EXPECT_TRUE(log.readAll().contains("companyload"));
}

TEST_F(LoginWindowTest, RowWithoutAFieldEndsTheAttemptSilently) {
    QJsonObject row = StoreRow();
    // Without comktmy the attempt ends with no box and no outcome, and the window stays open.
    row.remove(QStringLiteral("comktmy"));
    setLoginReply(LoginReply("1", "1", today(), row));
    open();
    typeAndLogin(QStringLiteral("store01"), QStringLiteral("pw"));
    EXPECT_TRUE(boxTexts().isEmpty());
    EXPECT_TRUE(window_->isVisible());
    EXPECT_TRUE(session_.outcome == LoginOutcome::None);
}

TEST_F(LoginWindowTest, ShortAgencyInformationIsRefusedForGood) {
    QJsonObject row = StoreRow();
    // A two-character centerid ends the attempt for good: the box has no caption, the window
    // closes with outcome Refused, no user row is written and the single-instance lock is not
    // taken.
    row[QStringLiteral("centerid")] = QStringLiteral("AB");
    setLoginReply(LoginReply("1", "1", today(), row));
    open();
    typeAndLogin(QStringLiteral("store01"), QStringLiteral("pw"));
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("|배달대행 정보가 정확하지 않습니다.\n배달대행사로 문의 바랍니다.")});
    EXPECT_EQ(session_.outcome, LoginOutcome::Refused);
    EXPECT_FALSE(window_->isVisible());
    EXPECT_TRUE(storedUser().value_or(StoreUserRow{}).loginId.isEmpty());
    EXPECT_FALSE(lockHeld_);
}

TEST_F(LoginWindowTest, SecondCopyIsRefusedUnlessSeveralAreAllowed) {
    const struct { const char *multishow; LoginOutcome state; int boxes; } cases[] = {
        {"0", LoginOutcome::Refused, 1}, {"1", LoginOutcome::Accepted, 0}};
    for (const auto &c : cases) {
        // Only a row with multishow "1" lets this second copy in, with no box; whichever value the
        // row brings is written to the settings file.
        lockHeld_ = true; // another copy runs
        boxes_.clear();
        session_ = StoreSession{};
        QJsonObject row = StoreRow();
        row[QStringLiteral("multishow")] = QString::fromLatin1(c.multishow);
        setLoginReply(LoginReply("1", "1", today(), row));
        open();
        typeAndLogin(QStringLiteral("store01"), QStringLiteral("pw"));
        EXPECT_EQ(session_.outcome, c.state) << c.multishow;
        ASSERT_EQ(boxes_.calls().size(), c.boxes) << c.multishow;
        if (c.boxes) {
            EXPECT_EQ(boxTexts().value(0), QStringLiteral("사용인증|이미 실행 중입니다."));
        }
        EXPECT_EQ(LoginSettingsFile().read().value_or(LoginSettings{}).multishow, QString::fromLatin1(c.multishow));
    }
}

TEST_F(LoginWindowTest, OfflineLoginFromTheStoredCopy) {
    const struct {
        const char *name;
        bool stored;
        bool agencyRow;
        const char *id;
        const char *pass;
        bool accepted;
    } cases[] = {
        {"accepted_other_case", true, true, " STORE01 ", "pw!1", true},
        {"wrong_id", true, true, "store02", "pw!1", false},
        {"wrong_password", true, true, "store01", "pw!2", false},
        {"no_stored_row", false, true, "store01", "pw!1", false},
        {"no_agency_row", true, false, "store01", "pw!1", false},
    };
    // An HTML error page instead of JSON sends the login offline.
    setLoginReply("<html><body>500 Internal Server Error</body></html>", "text/html");
    // Every case starts from an empty Setup table, so the stored user and agency rows exist only
    // when the case writes them.
    for (const auto &c : cases) {
        QSqlQuery clear = dm_.query();
        ASSERT_TRUE(ExecLocalQuery(clear, QStringLiteral("DELETE FROM Setup"), QStringLiteral("Test:")));
        if (c.stored)
            storeOfflineCopy(QStringLiteral("Store01"), QStringLiteral("pw!1"));
        boxes_.clear();
        session_ = StoreSession{};
        open();
        if (!c.agencyRow) {
            // The opening puts a missing row back; this one goes missing afterwards.
            QSqlQuery q = dm_.query();
            ASSERT_TRUE(ExecLocalQuery(q, QStringLiteral("DELETE FROM Setup WHERE key1 = ? AND key2 = ?"),
                                       QStringLiteral("Test:"), {QStringLiteral("myinfo"), QStringLiteral("delivery")}));
        }
        // " STORE01 " is accepted against the stored "Store01", so the ID is trimmed and matched
        // in any case, while the password must match exactly.
        typeAndLogin(QString::fromLatin1(c.id), QString::fromLatin1(c.pass));
        if (c.accepted) {
            EXPECT_TRUE(boxTexts().isEmpty()) << c.name;
            EXPECT_EQ(session_.outcome, LoginOutcome::Accepted) << c.name;
            EXPECT_EQ(session_.identity.storeid, QStringLiteral("store01")) << c.name;
            EXPECT_EQ(session_.profile.company, QStringLiteral("저장된가게")) << c.name;
            // Here gugun is the second word of the stored address.
            EXPECT_EQ(session_.profile.gugun, QStringLiteral("안산시")) << c.name;
            EXPECT_EQ(session_.identity.centerip, QStringLiteral("10.9.9.9")) << c.name;
            // The arrival minutes, position rule and detailView2 are not in the stored rows; these
            // are the values an offline login ends with.
            EXPECT_EQ(session_.terms.arriveMinutes, 15) << c.name;
            EXPECT_TRUE(session_.terms.positionRequired.isOn()) << c.name;
            EXPECT_TRUE(session_.terms.detailView2) << c.name;
            EXPECT_FALSE(lockHeld_) << "offline makes no single-instance check";
        } else {
            // Each refusal, whatever its cause, shows this same box.
            EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("사용인증|아이디 또는 비밀번호를 확인하세요.")}) << c.name;
            EXPECT_TRUE(session_.outcome == LoginOutcome::None) << c.name;
            EXPECT_TRUE(window_->isVisible()) << c.name;
        }
    }
}

TEST_F(LoginWindowTest, EmptyFieldsAreWarnedAbout) {
    open();
    typeAndLogin(QString(), QString());
    // An empty ID is checked first and alone, as a warning box without a caption, with focus sent
    // back to the ID field.
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("|아이디를 입력하세요.")});
    EXPECT_EQ(boxes_.last().kind, BoxKind::Warn);
    EXPECT_EQ(window_->focusWidget(), child<QLineEdit>("txt_id"));
    boxes_.clear();
    // A password of blanks counts as empty, and neither check sends anything to the login server.
    typeAndLogin(QStringLiteral("store01"), QStringLiteral("  "));
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("|비밀번호를 입력하세요.")});
    EXPECT_EQ(window_->focusWidget(), child<QLineEdit>("txt_pass"));
    EXPECT_TRUE(secure_.requests().isEmpty());
}

TEST_F(LoginWindowTest, ServerTimeSetsTheClock) {
    // The clock server answers 2026-12-20 03:00 in Korean time.
    plain_.setReply(kClockPath, {200, R"({"serverdate":"2026-12-20","servertime":"03:00:00"})"});
    // Opened twice, without and then with setting the system clock; the program's clock follows
    // the server both times.
    for (const bool setMachine : {false, true}) {
        config_.setSetSystemClock(setMachine);
        open();
        EXPECT_EQ(clock_.now().date(), QDate(2026, 12, 20)) << setMachine;
        EXPECT_EQ(clock_.now().time().hour(), 3) << setMachine;
    }
    // Only the second opening sets the machine clock, once, in UTC: 03:00 Korean time, nine hours
    // ahead of UTC, is 18:00 on the day before.
    ASSERT_EQ(clockSetter_.calls().size(), 1);
    EXPECT_EQ(clockSetter_.calls()[0], QDateTime(QDate(2026, 12, 19), QTime(18, 0), Qt::UTC));
    const auto checks = plain_.requestsTo(kClockPath);
    // One clock check per opening; it carries no key1, an address in param1 and "31" in param2.
    ASSERT_EQ(checks.size(), 2);
    EXPECT_TRUE(checks[0].item("key1").isEmpty());
    EXPECT_EQ(checks[0].item("param1"), QStringLiteral("서울특별시 중구 태평로1가"));
    EXPECT_EQ(checks[0].item("param2"), QStringLiteral("31"));
}

TEST_F(LoginWindowTest, NoConnectionIsReported) {
    // With the order server's port 80 sent to port 1, the opening check fails: the session stays
    // offline, a single internet-error box appears and the login button stays usable.
    config_.setEndpoint(QStringLiteral("order"), 80, QStringLiteral("127.0.0.1:1"));
    open();
    EXPECT_FALSE(session_.online);
    EXPECT_EQ(boxTexts().size(), 1) << "one box, in Korean: " << boxTexts().join(';').toStdString();
    EXPECT_TRUE(boxTexts().contains(
        QStringLiteral("인터넷 에러|인터넷 연결이 되지 않았습니다.\n정상이용을 위하여 인터넷 점검을 해주세요.")))
        << boxTexts().join(';').toStdString();
    EXPECT_TRUE(child<QPushButton>("btn_login")->isEnabled());
}

TEST_F(LoginWindowTest, WithoutAKeyringNothingIsRemembered) {
    // Without a keyring the remember box is disabled with a tooltip, and nothing is marked as kept
    // even after an accepted login.
    credentials_.setAvailable(false);
    open();
    auto *save = child<QCheckBox>("cbx_save_pass");
    EXPECT_FALSE(save->isEnabled());
    EXPECT_FALSE(save->toolTip().isEmpty());
    typeAndLogin(QStringLiteral("store01"), QStringLiteral("pw"));
    EXPECT_EQ(session_.outcome, LoginOutcome::Accepted);
    EXPECT_FALSE(LoginSettingsFile().read().value_or(LoginSettings{}).passwordKept);
}

TEST_F(LoginWindowTest, CancelEndsWithC) {
    open();
    // Cancel closes the window with outcome Cancelled.
    QTest::mouseClick(child<QPushButton>("btn_cancel"), Qt::LeftButton);
    EXPECT_EQ(session_.outcome, LoginOutcome::Cancelled);
    EXPECT_FALSE(window_->isVisible());
}

TEST_F(LoginWindowTest, CenterInfoSetsTheHistoryServer) {
    // LoadCenterInfo runs directly, without the window, on its own client.
    const QString path = web::CenterInfoPath();
    // Only results "1" with exactly one record sets logserver, trimmed; every other reply, HTML
    // included, keeps the earlier value and shows no box.
    const struct { const char *body; const char *logserver; } cases[] = {
        {R"({"results":"1","records":"1","rows":[{"center_webserver":" hist.example "}]})", "hist.example"},
        {R"({"results":"1","records":"2","rows":[{"center_webserver":"other"}]})", "before"},
        {R"({"results":"0","records":"1","rows":[{"center_webserver":"other"}]})", "before"},
        {"<html></html>", "before"},
    };
    web::WebClient web(config_, clock_);
    session_.identity.storeid = QStringLiteral("store01");
    session_.identity.centerid = QStringLiteral("C001");
    for (const auto &c : cases) {
        // logserver is reset each case so an unchanged value shows as "before".
        session_.logserver = QStringLiteral("before");
        secure_.setReply(path, {200, c.body});
        // waitFor runs the coroutine to its end inside a local event loop.
        QCoro::waitFor(LoadCenterInfo(web, session_));
        EXPECT_EQ(session_.logserver, QString::fromLatin1(c.logserver)) << c.body;
    }
    EXPECT_TRUE(boxes_.calls().isEmpty());
    const auto sent = secure_.requestsTo(path);
    // One request per case; key1 names the request, and param1 and param4 carry the store and
    // centre IDs.
    ASSERT_EQ(sent.size(), 4);
    EXPECT_EQ(sent[0].item("key1"), QStringLiteral("centerinfo"));
    EXPECT_EQ(sent[0].item("param1"), QStringLiteral("store01"));
    EXPECT_EQ(sent[0].item("param4"), QStringLiteral("C001"));
}
