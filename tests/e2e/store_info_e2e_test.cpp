// The password change against agency-sim: from the main window's "비밀번호변경" the store
// changes its password on the maker's server (over verified TLS), the session follows and
// the server's message is shown; a refusal, a malformed password the store does not
// confirm, and a server that is down change nothing.

#include "app/main_window.h"
#include "app/password_verifier.h"
#include "core/settings_rows.h"
#include "app/store_tools_bar.h"
#include "core/clock.h"
#include "main_session.h"
#include "settings/store_info_dialog.h"
#include "web/web_client.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The demo store's password at the start of each test; checking it afterwards shows whether a
// change really took effect or was left undone.
const QString kDemoPassword = QStringLiteral("demo1234!");

// Whether the sim takes this password for the demo store's login now.
bool SimAcceptsLogin(const SimProcess &sim, const QString &password) {
    // Sends the sim's store login request directly, outside the application, with today's key and
    // the given password as param2. The answer tells what the server side now holds, whatever the
    // window believes.
    const HttpResult r = HttpPost(sim.httpPort, QStringLiteral("/appdata/quenbypc/quenbypcload.asp"),
                                  {{QStringLiteral("key1"), QStringLiteral("companyload")},
                                   {QStringLiteral("key2"), TodayKey()},
                                   {QStringLiteral("param1"), QStringLiteral("demo")},
                                   {QStringLiteral("param2"), password},
                                   {QStringLiteral("param6"), QStringLiteral("x")}});
    // Only a "results" value of the string "1" counts as accepted. A missing key or a reply that
    // is not JSON gives an empty string, and so false.
    return r.json().value(QStringLiteral("results")).toString() == QLatin1String("1");
}

// Fills the window's three fields and presses "정보변경".
void TypeAndChange(StoreInfoDialog *dialog, const QString &old, const QString &new1, const QString &new2) {
    // The three fields are filled in a fixed order, old password first, and each is cleared before
    // typing. One dialog is reused across several cases, and keyClicks appends to any text a
    // previous case left behind.
    for (const auto &[name, text] :
         {std::pair{"txt_pass_old", old}, std::pair{"txt_pass_new1", new1}, std::pair{"txt_pass_new2", new2}}) {
        auto *field = dialog->findChild<QLineEdit *>(QLatin1String(name));
        // A missing field ends only this helper, naming the field. The calling test goes on, and
        // its own checks then fail.
        ASSERT_NE(field, nullptr) << name;
        field->clear();
        QTest::keyClicks(field, text);
    }
    // "btn_edit" is pressed only once all three fields hold their text, so the dialog validates
    // the whole set in one go.
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("btn_edit")), Qt::LeftButton);
}

// Presses the store tools bar's password button and waits for a StoreInfoDialog child of the
// window to be shown. It returns whatever it found last, so the result may be null if none
// appeared within WaitUntil's default time. Callers therefore assert on it before use.
StoreInfoDialog *OpenFromMainWindow(MainWindow &w) {
    QTest::mouseClick(w.storeTools().findChild<QPushButton *>(QStringLiteral("btn_pass_change")), Qt::LeftButton);
    StoreInfoDialog *dialog = nullptr;
    WaitUntil([&] {
        dialog = w.findChild<StoreInfoDialog *>();
        return dialog && dialog->isVisible();
    });
    return dialog;
}

// Typing "NewPass1!" and confirming "NEWPASS1!" counts as a match. The session, the stored offline
// verifier and the sim's login then all hold "newpass1!", and the old password stops working on
// both sides.
TEST(PasswordChangeEndToEnd, AcceptedChangeIsSentInLowerCaseAndTheSessionFollows) {
    SimProcess sim;
    ASSERT_TRUE(sim.start()) << sim.readyLine.toStdString();
    MainSession session(sim);
    ASSERT_TRUE(session.login());
    MainWindow &w = session.window();
    // The demo store has a VAN company: its portal button is offered.
    EXPECT_TRUE(w.storeTools().findChild<QPushButton *>(QStringLiteral("btn_vancompany"))->isVisibleTo(&w));

    // Opening goes through the main window, as a store would, so the dialog here is the one the
    // window created itself.
    StoreInfoDialog *dialog = OpenFromMainWindow(w);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("업소정보변경"));
    // "입력 내용 확인" shows what was typed, and masks it again.
    auto *view = dialog->findChild<QCheckBox *>(QStringLiteral("chk_pass_view"));
    // The old-password field stands in for all three masked fields in the check of the view box
    // below.
    auto *old = dialog->findChild<QLineEdit *>(QStringLiteral("txt_pass_old"));
    EXPECT_EQ(old->echoMode(), QLineEdit::Password);
    view->setChecked(true);
    EXPECT_EQ(old->echoMode(), QLineEdit::Normal);
    view->setChecked(false);
    EXPECT_EQ(old->echoMode(), QLineEdit::Password);

    // Boxes are cleared here so that the single message counted later is the one the change
    // produced.
    session.boxes().clear();
    // The dialog may delete itself when it closes. The QPointer then turns null rather than
    // dangling, so the wait can test either outcome.
    QPointer<StoreInfoDialog> alive(dialog);
    TypeAndChange(dialog, kDemoPassword, QStringLiteral("NewPass1!"), QStringLiteral("NEWPASS1!"));
    ASSERT_TRUE(WaitUntil([&] { return !alive || !alive->isVisible(); }, 15000));
    // The session's password is the lowercase form, not either of the two typed spellings.
    EXPECT_EQ(w.session().storepass, QStringLiteral("newpass1!"));
    ASSERT_EQ(session.boxes().calls().size(), 1);
    EXPECT_EQ(session.boxes().last().kind, BoxKind::Info);
    EXPECT_TRUE(session.boxes().last().text.startsWith(QStringLiteral("비밀번호가 변경되었습니다.")));
    // The login without a connection takes the new password from now on, not the old one.
    const std::optional<StoreUserRow> user = ReadStoreUserRow(session.tables().database());
    ASSERT_TRUE(user.has_value());
    EXPECT_TRUE(PasswordVerifier::Verify(user->verifier, QStringLiteral("newpass1!")));
    EXPECT_FALSE(PasswordVerifier::Verify(user->verifier, kDemoPassword));

    // Exactly one change request reached the sim, and the journal records that it came in on the
    // TLS port.
    const auto posts = JournalOf(sim, QStringLiteral("companypassedit"));
    ASSERT_EQ(posts.size(), 1);
    EXPECT_EQ(posts[0].value(QStringLiteral("port")).toString(), QStringLiteral("tls"));
    // The sim's list of protocol violations must be empty; when it is not, it is printed one per
    // line.
    EXPECT_TRUE(JournalViolations(sim).isEmpty()) << JournalViolations(sim).join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(SimAcceptsLogin(sim, QStringLiteral("newpass1!")));
    EXPECT_FALSE(SimAcceptsLogin(sim, kDemoPassword));
    session.close();
}

// Each refusal leaves one warning or question box, keeps the dialog open and sends nothing. A
// password without a special character goes to the server only after an Ok to the confirmation.
TEST(PasswordChangeEndToEnd, RefusalsLeaveEverythingAsItWas) {
    SimProcess sim;
    ASSERT_TRUE(sim.start()) << sim.readyLine.toStdString();
    MainSession session(sim);
    ASSERT_TRUE(session.login());
    MainWindow &w = session.window();
    StoreInfoDialog *dialog = OpenFromMainWindow(w);
    ASSERT_NE(dialog, nullptr);

    // One refusal per case: the three field texts and the exact warning expected.
    struct Case {
        const char *old, *new1, *new2;
        const char *text;
    };
    // The cases run in order on the same open dialog: empty old password, wrong old password,
    // empty new ones, then new ones with a blank inside.
    const Case cases[] = {
        {"", "newpass1!", "newpass1!", "기존비밀번호를 입력하세요."},
        {"demo1234", "newpass1!", "newpass1!", "기존비밀번호를 확인해 주세요."},
        {"demo1234!", "", "", "새 비밀번호를 입력하세요."},
        {"demo1234!", "new pass1!", "new pass1!", "새 비밀번호와 새 비밀번호 확인이 다릅니다."},
    };
    // Boxes are cleared at the start of each case, so every case must raise exactly one box of its
    // own.
    for (const Case &c : cases) {
        session.boxes().clear();
        TypeAndChange(dialog, QString::fromUtf8(c.old), QString::fromUtf8(c.new1), QString::fromUtf8(c.new2));
        ASSERT_EQ(session.boxes().calls().size(), 1) << c.text;
        EXPECT_EQ(session.boxes().last().kind, BoxKind::Warn) << c.text;
        EXPECT_EQ(session.boxes().last().text, QString::fromUtf8(c.text));
        // No refusal may close the dialog, or the next case would type into a hidden window.
        EXPECT_TRUE(dialog->isVisible());
    }
    // The mismatch emptied both new fields.
    EXPECT_TRUE(dialog->findChild<QLineEdit *>(QStringLiteral("txt_pass_new1"))->text().isEmpty());
    EXPECT_TRUE(dialog->findChild<QLineEdit *>(QStringLiteral("txt_pass_new2"))->text().isEmpty());

    // A password without a special character is sent only when the store confirms it.
    session.boxes().clear();
    // The next question the dialog asks gets Cancel, so the format confirmation below is refused.
    session.boxes().setNextAnswer(QMessageBox::Cancel);
    TypeAndChange(dialog, kDemoPassword, QStringLiteral("newpass12"), QStringLiteral("newpass12"));
    ASSERT_EQ(session.boxes().calls().size(), 1);
    EXPECT_EQ(session.boxes().last().kind, BoxKind::Confirm);
    EXPECT_EQ(session.boxes().last().caption, QStringLiteral("비밀번호변경"));
    EXPECT_EQ(session.boxes().last().text, QStringLiteral("비밀번호가 형식에 맞지 않습니다. 변경하시겠습니까?"));
    // Pending events run once before the journal is read, so a request that had been started would
    // have a chance to be logged.
    QTest::qWait(0);
    EXPECT_TRUE(JournalOf(sim, QStringLiteral("companypassedit")).isEmpty());
    // The session still holds the demo password because the refused confirmation stopped the
    // change.
    EXPECT_EQ(w.session().storepass, kDemoPassword);
    EXPECT_TRUE(dialog->isVisible());

    session.boxes().clear();
    // The same passwords with an Ok answer go through, showing that only the store's confirmation
    // had held them back.
    session.boxes().setNextAnswer(QMessageBox::Ok);
    QPointer<StoreInfoDialog> alive(dialog);
    TypeAndChange(dialog, kDemoPassword, QStringLiteral("newpass12"), QStringLiteral("newpass12"));
    ASSERT_TRUE(WaitUntil([&] { return !alive || !alive->isVisible(); }, 15000));
    EXPECT_EQ(w.session().storepass, QStringLiteral("newpass12"));
    EXPECT_TRUE(SimAcceptsLogin(sim, QStringLiteral("newpass12")));
    session.close();
}

// The window on its own, with a session that believes an old password the server no
// longer takes, and with the server gone.
TEST(PasswordChangeEndToEnd, ServerRefusalAndServerDownChangeNothing) {
    // The dialog is built here without a main window. Its messages are read from the local
    // recorder and its accepted changes from the passwordChanged spy.
    SimProcess sim;
    ASSERT_TRUE(sim.start()) << sim.readyLine.toStdString();
    FakeMessageBoxPresenter boxes;
    Clock clock;
    web::WebClient web(Config::load(sim.configFile), clock);
    // The third value is the password the dialog takes as current. The sim still holds the demo
    // password, so "older1!x" is refused by the server, not by the dialog's own checks.
    StoreInfoDialog dialog(web, {QStringLiteral("demo"), QStringLiteral("gn01"), QStringLiteral("older1!x")});
    QSignalSpy changed(&dialog, &StoreInfoDialog::passwordChanged);
    dialog.show();

    TypeAndChange(&dialog, QStringLiteral("older1!x"), QStringLiteral("newpass1!"), QStringLiteral("newpass1!"));
    // Waits until the request is no longer in flight and a message has been shown; a finished
    // request alone is not enough.
    ASSERT_TRUE(WaitUntil([&] { return !dialog.isSending() && !boxes.calls().isEmpty(); }, 15000));
    ASSERT_EQ(boxes.calls().size(), 1);
    EXPECT_EQ(boxes.last().kind, BoxKind::Info);
    EXPECT_EQ(boxes.last().text, QStringLiteral("기존 비밀번호가 일치하지 않습니다."));
    EXPECT_TRUE(dialog.isVisible());
    // A server refusal emits no passwordChanged, and the sim still accepts the demo password.
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(SimAcceptsLogin(sim, kDemoPassword));

    // While a change is on its way the window cannot be closed, so an accepted change
    // always reaches the session.
    ASSERT_TRUE(
        sim.control(QStringLiteral("/_sim/web/fault"), {{QStringLiteral("action"), QStringLiteral("companypassedit")},
                                                        {QStringLiteral("fault"), QStringLiteral("late")},
                                                        {QStringLiteral("delay_ms"), QStringLiteral("1500")}}));
    // A second dialog with the right current password. The sim holds its reply back for 1500 ms,
    // so the change is still in flight when the close attempts are made.
    StoreInfoDialog current(web, {QStringLiteral("demo"), QStringLiteral("gn01"), kDemoPassword});
    QSignalSpy currentChanged(&current, &StoreInfoDialog::passwordChanged);
    current.show();
    boxes.clear();
    TypeAndChange(&current, kDemoPassword, QStringLiteral("later1!x"), QStringLiteral("later1!x"));
    // Sending is already true when the click returns, because the delayed reply has not arrived
    // yet.
    ASSERT_TRUE(current.isSending());
    // Both reject() and the Escape key are tried while sending, and the dialog stays open through
    // both.
    current.reject();
    QTest::keyClick(&current, Qt::Key_Escape);
    EXPECT_TRUE(current.isVisible());
    // Once the late reply accepts the change, the dialog closes by itself with the Accepted
    // result.
    ASSERT_TRUE(WaitUntil([&] { return !current.isVisible(); }, 15000));
    ASSERT_EQ(currentChanged.count(), 1);
    // The signal's first argument carries the new password as typed, already lowercase.
    EXPECT_EQ(currentChanged.first().first().toString(), QStringLiteral("later1!x"));
    EXPECT_EQ(current.result(), QDialog::Accepted);

    // With the sim stopped, the first dialog (still open, still holding "older1!x") is tried
    // again, so the only possible outcome is a connection failure.
    ASSERT_TRUE(sim.stop());
    boxes.clear();
    TypeAndChange(&dialog, QStringLiteral("older1!x"), QStringLiteral("newpass1!"), QStringLiteral("newpass1!"));
    ASSERT_TRUE(WaitUntil([&] { return !dialog.isSending() && !boxes.calls().isEmpty(); }, 15000));
    ASSERT_EQ(boxes.calls().size(), 1);
    EXPECT_EQ(boxes.last().kind, BoxKind::Error);
    EXPECT_EQ(boxes.last().caption, QStringLiteral("비밀번호변경"));
    // A connection failure shows as an Error box with the password change caption. Only the start
    // of its text is fixed, and the full text is printed if it differs.
    EXPECT_TRUE(boxes.last().text.startsWith(QStringLiteral("서버"))) << boxes.last().text.toStdString();
    EXPECT_TRUE(dialog.isVisible());
    // The failure leaves the dialog open and emits nothing.
    EXPECT_EQ(changed.count(), 0);
}

} // namespace
