/*
 * Runs the store's login window. On opening it checks the server clock and whether the program is
 * online, then restores the remembered id and the password kept in the keyring. The login button
 * asks the server. If the server gives no usable reply, the typed id and password are checked
 * against the stored user row instead. A successful server login writes the position, user and
 * agency rows and the settings file in storeSession, then passes the single-instance check and
 * accepts. Each coroutine keeps a QPointer to the dialog and returns after an await if the dialog
 * is gone. session_.outcome records how the window ended.
 */
#include "app/login_dialog.h"

#include "app/login_settings_file.h"
#include "app/password_verifier.h"
#include "platform/credential_store.h"
#include "platform/single_instance.h"
#include "platform/system_clock_setter.h"
#include "core/clock.h"
#include "core/logs.h"
#include "ui_common/message_box.h"
#include "core/paths.h"
#include "core/settings_rows.h"
#include "web/web_actions.h"
#include "web/web_client.h"
#include "web/web_notices.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>

namespace {

// Caption of the login message boxes.
const QString kLoginCaption = QStringLiteral("사용인증");

const QString kNoInternet =
    QStringLiteral("인터넷 연결이 되지 않았습니다.\n정상이용을 위하여 인터넷 점검을 해주세요.");
const QString kEnterId = QStringLiteral("아이디를 입력하세요.");
const QString kEnterPass = QStringLiteral("비밀번호를 입력하세요.");
const QString kCheckDate = QStringLiteral("컴퓨터 날짜 확인 후 사용하세요.");
const QString kBadAgency =
    QStringLiteral("배달대행 정보가 정확하지 않습니다.\n배달대행사로 문의 바랍니다.");
const QString kAlreadyRunning = QStringLiteral("이미 실행 중입니다.");
const QString kCheckIdPass = QStringLiteral("아이디 또는 비밀번호를 확인하세요.");

const QString kSecureTip = QStringLiteral(
    "아이디와 비밀번호는 인증서가 확인된 보안 연결로만 전송됩니다. 이 설정은 끌 수 없습니다.");
const QString kNoKeyringTip = QStringLiteral(
    "이 컴퓨터에서 비밀번호 보관소(키링)를 사용할 수 없어 비밀번호를 저장할 수 없습니다.");

// "HH:NN:SS" or "HH:NN"; invalid when neither fits.
QTime ParseServerTime(const QString &text) {
    // Returns the first format that gives a valid time; if none fits, it returns an invalid QTime.
    for (const char *format : {"HH:mm:ss", "H:mm:ss", "HH:mm", "H:mm"}) {
        const QTime t = QTime::fromString(text, QString::fromLatin1(format));
        if (t.isValid())
            return t;
    }
    return {};
}

} // namespace

LoginDialog::LoginDialog(LoginServices services, StoreSession &session, QWidget *parent)
    : QDialog(parent), services_(std::move(services)), session_(session) {
    setObjectName(QStringLiteral("Tloginf"));
    setWindowTitle(QStringLiteral("사용자인증"));
    setModal(true);

    txt_id = new QLineEdit(this);
    txt_id->setObjectName(QStringLiteral("txt_id"));
    txt_pass = new QLineEdit(this);
    txt_pass->setObjectName(QStringLiteral("txt_pass"));
    txt_pass->setEchoMode(QLineEdit::Password);
    // Masks the password with '*' (character 42) instead of the style's default mask character.
    txt_pass->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));

    cbx_save_pass = new QCheckBox(QStringLiteral("비밀번호저장"), this);
    cbx_save_pass->setObjectName(QStringLiteral("cbx_save_pass"));
    chk_secret = new QCheckBox(QStringLiteral("보안로그인"), this);
    chk_secret->setObjectName(QStringLiteral("chk_secret"));
    chk_secret->setChecked(true);
    // Always checked and disabled, because secure sending cannot be turned off; the tooltip says
    // so.
    chk_secret->setEnabled(false);
    chk_secret->setToolTip(kSecureTip);

    btn_login = new QPushButton(QStringLiteral("사용인증"), this);
    btn_login->setObjectName(QStringLiteral("btn_login"));
    btn_cancel = new QPushButton(QStringLiteral("종 료"), this);
    btn_cancel->setObjectName(QStringLiteral("btn_cancel"));
    // Enter is handled by the fields themselves, never by a default button.
    for (QPushButton *b : {btn_login, btn_cancel}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }

    auto *grid = new QGridLayout(this);
    auto *idLabel = new QLabel(QStringLiteral("아이디"), this);
    idLabel->setObjectName(QStringLiteral("lbl_id"));
    idLabel->setBuddy(txt_id);
    grid->addWidget(idLabel, 0, 0);
    grid->addWidget(txt_id, 0, 1);
    auto *passLabel = new QLabel(QStringLiteral("비밀번호"), this);
    passLabel->setObjectName(QStringLiteral("lbl_pass"));
    passLabel->setBuddy(txt_pass);
    grid->addWidget(passLabel, 1, 0);
    grid->addWidget(txt_pass, 1, 1);
    // The names screen readers announce, also where the labels are not read as buddies.
    txt_id->setAccessibleName(idLabel->text());
    txt_pass->setAccessibleName(passLabel->text());
    for (QAbstractButton *b : std::initializer_list<QAbstractButton *>{cbx_save_pass, chk_secret, btn_login, btn_cancel})
        b->setAccessibleName(b->text().remove(QLatin1Char(' ')));
    auto *boxes = new QHBoxLayout;
    boxes->addWidget(cbx_save_pass);
    boxes->addWidget(chk_secret);
    grid->addLayout(boxes, 2, 0, 1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btn_login);
    buttons->addWidget(btn_cancel);
    grid->addLayout(buttons, 3, 0, 1, 2);

    // Enter in the id field moves to the password; Enter in the password field logs in.
    connect(txt_id, &QLineEdit::returnPressed, this, [this] { txt_pass->setFocus(); });
    connect(txt_pass, &QLineEdit::returnPressed, this, &LoginDialog::btn_loginClick);
    connect(btn_login, &QPushButton::clicked, this, &LoginDialog::btn_loginClick);
    connect(btn_cancel, &QPushButton::clicked, this, &LoginDialog::btn_cancelClick);
}

LoginDialog::~LoginDialog() = default;

void LoginDialog::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // The opening runs once, on the first show; later shows do nothing.
    if (opened_)
        return;
    opened_ = true;
    // The empty continuation lets the opening task run without being awaited, tied to this
    // dialog's lifetime.
    QCoro::connect(runOpening(), this, [] {});
}

void LoginDialog::setBusy(bool busy) {
    busy_ = busy;
    btn_login->setEnabled(!busy);
}

void LoginDialog::finish(LoginOutcome outcome) {
    // The outcome is set before the dialog closes, so whoever reads session_ after the dialog ends
    // sees it.
    session_.outcome = outcome;
    if (outcome == LoginOutcome::Accepted)
        accept();
    else
        QDialog::done(QDialog::Rejected);
}

void LoginDialog::btn_cancelClick() {
    session_.outcome = LoginOutcome::Cancelled;
    QDialog::done(QDialog::Rejected);
}

void LoginDialog::reject() {
    // Escape or closing the window counts as a cancel only when no outcome is set yet; an earlier
    // Refused or Accepted is kept.
    if (session_.outcome == LoginOutcome::None)
        session_.outcome = LoginOutcome::Cancelled;
    QDialog::reject();
}

void LoginDialog::btn_loginClick() {
    // Ignores Enter in the password field while the opening or a login is running.
    if (busy_ || !btn_login->isEnabled())
        return;
    QCoro::connect(LoginWithServer(), this, [] {});
}

// --- opening ------------------------------------------------------------------------

QCoro::Task<> LoginDialog::runOpening() {
    QPointer<LoginDialog> self(this);
    setBusy(true);
    Paths::EnsureDir(Paths::WorkDir());
    // Starts as offline; CheckServerClock sets online from whether any reply arrived.
    session_.online = false;

    co_await CheckServerClock();
    if (!self)
        co_return;
    // The box says what failed; the network's own reason is in the info log.
    if (!session_.online)
        messagebox::Info(QStringLiteral("인터넷 에러"), kNoInternet);
    if (!self)
        co_return;

    EnsureLoginRows(services_.db);
    readSettingsFile();

    // The remembered password, and whether a keyring answers at all.
    const LoginSettingsFile file(services_.settingsFile);
    // A missing or unreadable settings file counts as "no password kept".
    const bool kept = file.read().value_or(LoginSettings{}).passwordKept;
    const CredentialResult stored = co_await services_.credentials.read(LoginSettings::credentialKey());
    if (!self)
        co_return;
    // storeWorks tells whether the keyring answers at all, which is separate from whether a secret
    // was found.
    rememberAvailable_ = stored.storeWorks();
    if (!rememberAvailable_) {
        cbx_save_pass->setChecked(false);
        cbx_save_pass->setEnabled(false);
        cbx_save_pass->setToolTip(kNoKeyringTip);
    } else if (kept && stored.status == CredentialResult::Ok && txt_pass->text().isEmpty()) {
        txt_pass->setText(stored.secret);
    }
    if (!txt_id->text().trimmed().isEmpty())
        txt_pass->setFocus();
    else
        txt_id->setFocus();
    // The box is ticked when both fields are already filled, so logging in again keeps the
    // password stored.
    if (rememberAvailable_ && !txt_id->text().trimmed().isEmpty() &&
        !txt_pass->text().trimmed().isEmpty())
        cbx_save_pass->setChecked(true);

    setBusy(false);
    emit openingFinished();
}

QCoro::Task<> LoginDialog::CheckServerClock() {
    QPointer<LoginDialog> self(this);
    web::WebRequest request;
    request.action = web::ClockCheckAction();
    // Fixed parameters of the clock check; only serverdate and servertime are read from the reply.
    request.items = {{QStringLiteral("param1"), QStringLiteral("서울특별시 중구 태평로1가")},
                     {QStringLiteral("param2"), QStringLiteral("31")}};
    const web::WebResult result = co_await services_.web.post(request);
    if (!self)
        co_return;
    // Uses received, not ok: any reply from the server counts as online, even a refusal.
    session_.online = result.received;
    if (!result.ok || !result.reply)
        co_return;
    const QDate date = QDate::fromString(
        result.reply->textOr(QStringLiteral("serverdate"), QString()).trimmed(), QStringLiteral("yyyy-MM-dd"));
    const QTime time = ParseServerTime(result.reply->textOr(QStringLiteral("servertime"), QString()).trimmed());
    if (!date.isValid() || !time.isValid()) {
        WriteInfoLog(QStringLiteral("CheckServerClock: unreadable server time"));
        co_return;
    }
    // The server time goes to the clock whenever it parses. The system clock itself is changed
    // only when the configuration asks for it.
    services_.clock.setServerTime(QDateTime(date, time));
    if (services_.web.config().setSystemClock()) {
        // Korean time is UTC + 9 all year; the date rolls back where needed.
        const QDateTime utc = QDateTime(date, time, Qt::UTC).addSecs(-9 * 3600);
        if (!services_.clockSetter.setUtc(utc))
            WriteInfoLog(QStringLiteral("CheckServerClock: the system clock could not be set"));
    }
}

void LoginDialog::readSettingsFile() {
    const LoginSettingsFile file(services_.settingsFile);
    // On a first run an empty settings file is written, and the id field stays empty.
    if (!file.exists()) {
        if (!file.write(LoginSettings{}))
            WriteInfoLog(QStringLiteral("Login: the login settings file could not be created"));
        return;
    }
    // An unreadable file leaves the id field as it is.
    if (const auto settings = file.read())
        txt_id->setText(settings->id);
}

// --- login ---------------------------------------------------------------------------

QCoro::Task<> LoginDialog::LoginWithServer() {
    const QString typedId = txt_id->text();
    const QString typedPass = txt_pass->text();
    // Entries that are only whitespace count as empty.
    if (typedId.trimmed().isEmpty()) {
        messagebox::Warn(FormCaption(this), kEnterId, this);
        txt_id->setFocus();
        co_return;
    }
    if (typedPass.trimmed().isEmpty()) {
        messagebox::Warn(FormCaption(this), kEnterPass, this);
        txt_pass->setFocus();
        co_return;
    }

    QPointer<LoginDialog> self(this);
    setBusy(true);
    web::WebRequest request;
    // The request is marked secure, as the fixed 보안로그인 box promises.
    request.action = web::ActionOf(web::Action::CompanyLoad).withSecure(true);
    // The id is trimmed and lower-cased, the password only trimmed; the PC serial is sent as
    // param6.
    request.items = {{QStringLiteral("param1"), typedId.trimmed().toLower()},
                     {QStringLiteral("param2"), typedPass.trimmed()},
                     {QStringLiteral("param6"), session_.pcserial.trimmed()}};
    const web::WebResult result = co_await services_.web.post(request);
    // Returns if the dialog is gone or was cancelled during the request, so a late reply cannot
    // accept a closed window.
    if (!self || session_.outcome != LoginOutcome::None)
        co_return;

    // A reply counts only when it has results, records and serverdate. Anything else falls back to
    // the stored login, after a message for network failures and time-outs.
    const bool usable = result.ok && result.reply && result.reply->has(QStringLiteral("results")) &&
                        result.reply->has(QStringLiteral("records")) &&
                        result.reply->has(QStringLiteral("serverdate"));
    if (!usable) {
        // No server to ask: the staff learn why in Korean before the stored copy is tried.
        if (result.failure == web::WebFailure::Network || result.failure == web::WebFailure::Timeout)
            messagebox::Error(kLoginCaption, web::FailureMessage(result.failure, result.errorCode));
        if (!self)
            co_return;
        // Passes the untrimmed typed values; LoginOffline trims them itself.
        LoginOffline(typedId, typedPass);
    } else if (const web::WebReply &reply = *result.reply; !web::JudgeLogin(reply)) {
        // The machine's own date, not the one corrected by the server's time: a wrong
        // PC date is what this warning is for.
        const QString today = services_.clock.machineNow().date().toString(QStringLiteral("yyyy-MM-dd"));
        // When the dates are the same, the server's own msg is shown instead of the date warning.
        if (today != reply.textOr(QStringLiteral("serverdate"), QString()).trimmed())
            messagebox::Info(kLoginCaption, kCheckDate);
        else
            messagebox::Info(kLoginCaption, reply.textOr(QStringLiteral("msg"), QString()).trimmed());
    } else if (const auto row = reply.element(QStringLiteral("rows"), 0);
               row && FillSessionFromLoginRow(session_, *row, typedId, typedPass)) {
        if (!session_.identity.agencyInfoValid()) {
            // The outcome is set before the box is shown, so if the dialog is rejected meanwhile,
            // reject keeps Refused.
            session_.outcome = LoginOutcome::Refused;
            messagebox::Info(FormCaption(this), kBadAgency, this);
            if (self)
                finish(LoginOutcome::Refused);
            co_return;
        }
        co_await storeSession(typedId, typedPass);
        if (!self || session_.outcome != LoginOutcome::None)
            co_return; // gone, or cancelled while the session was being stored
        // When several copies are allowed, the single-instance lock is skipped; otherwise another
        // running instance refuses this login.
        if (!session_.terms.severalCopies && !services_.singleInstance.acquire()) {
            session_.outcome = LoginOutcome::Refused;
            messagebox::Info(kLoginCaption, kAlreadyRunning);
            if (self)
                finish(LoginOutcome::Refused);
            co_return;
        }
        finish(LoginOutcome::Accepted);
        co_return;
    }
    if (!self)
        co_return;
    // Reached on every path except online acceptance and the refusals, including an accepted
    // offline login. The button comes back and attemptFinished reports that the attempt ended.
    setBusy(false);
    emit attemptFinished();
}

QCoro::Task<> LoginDialog::storeSession(QString typedId, QString typedPass) {
    QPointer<LoginDialog> self(this);
    const QSqlDatabase &db = services_.db;
    // The rows in the order the program keeps them: position, identity, agency.
    WriteStorePosition(db, session_.profile.position.x, session_.profile.position.y);
    StoreUserRow user = StoredUserFromSession(session_, typedId);
    // The row stores only a verifier made from the trimmed password, which LoginOffline checks
    // later.
    user.verifier = PasswordVerifier::Make(typedPass.trimmed());
    WriteStoreUserRow(db, user);
    WriteAgencyRow(db, StoredAgencyFromSession(session_));

    LoginSettings settings;
    settings.id = session_.identity.storeid;
    // Stored as the text "1" or "0".
    settings.multishow = session_.terms.severalCopies ? QStringLiteral("1") : QStringLiteral("0");
    const QString key = LoginSettings::credentialKey();
    // The password goes to the keyring only when the box is ticked. passwordKept records whether
    // that write succeeded, so the next opening fills the field only in that case. When the box is
    // unticked, any earlier stored password is removed.
    if (rememberAvailable_ && cbx_save_pass->isChecked()) {
        const CredentialResult written = co_await services_.credentials.write(key, typedPass.trimmed());
        settings.passwordKept = written.status == CredentialResult::Ok;
    } else if (rememberAvailable_) {
        co_await services_.credentials.remove(key);
    }
    if (!self)
        co_return;
    if (!LoginSettingsFile(services_.settingsFile).write(settings))
        WriteInfoLog(QStringLiteral("Login: the login settings file could not be written"));
}

// Needs both the stored user row and the agency row. A missing agency row gives the same
// id-or-password message as a mismatch.
void LoginDialog::LoginOffline(const QString &typedId, const QString &typedPass) {
    const QSqlDatabase &db = services_.db;
    const auto user = ReadStoreUserRow(db);
    const bool matches = user &&
                         user->loginId.compare(typedId.trimmed(), Qt::CaseInsensitive) == 0 &&
                         PasswordVerifier::Verify(user->verifier, typedPass.trimmed());
    if (!matches) {
        messagebox::Info(kLoginCaption, kCheckIdPass);
        return;
    }
    FillSessionFromStoredUser(session_, *user, typedId, typedPass);
    const auto agency = ReadAgencyRow(db);
    if (!agency) {
        messagebox::Info(kLoginCaption, kCheckIdPass);
        return;
    }
    FillSessionFromStoredAgency(session_, *agency);
    finish(LoginOutcome::Accepted);
}

// --- after login -----------------------------------------------------------------------

QCoro::Task<bool> LoadCenterInfo(web::WebClient &web, StoreSession &session, QPointer<QObject> owner) {
    // A non-null owner is watched during the request. A null owner means no guard, and the result
    // is written regardless.
    const bool guarded = !owner.isNull();
    web::WebRequest request;
    request.action = web::ActionOf(web::Action::CenterInfo);
    request.items = {{QStringLiteral("param1"), session.identity.storeid},
                     {QStringLiteral("param4"), session.identity.centerid}};
    // Errors stay silent.
    request.onError = [](const QString &, int) {}; // the main window shows nothing
    const web::WebResult result = co_await web.post(request);
    if (guarded && owner.isNull())
        co_return false;
    if (!result.ok || !result.reply || !web::JudgeCenterInfo(*result.reply))
        co_return false;
    const auto row = result.reply->element(QStringLiteral("rows"), 0);
    const auto host = row ? row->text(QStringLiteral("center_webserver")) : std::nullopt;
    // A missing center_webserver field leaves session.logserver unchanged and gives false.
    if (!host)
        co_return false;
    session.logserver = host->trimmed();
    co_return true;
}
