/*
 * Builds the password form, checks what was typed with CheckPasswordChange, and sends an accepted
 * change through the web client as a coroutine. btn_editClick stops on each failing verdict with a
 * warning and puts focus on the field to correct. Only Ready, or Malformed once the store confirms
 * it, goes on to sendChange. While the request is out, setSending locks the fields and buttons and
 * reject refuses to close. When the server accepts, the kept password is replaced, passwordChanged
 * is emitted and the dialog accepts.
 */
#include "settings/store_info_dialog.h"

#include "settings/password_change.h"
#include "ui_common/controls.h"
#include "ui_common/message_box.h"
#include "web/web_actions.h"
#include "web/web_client.h"
#include "web/web_notices.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <qcoro/qcorotask.h>

namespace {

// kCaption titles the two boxes shown without a parent: the Malformed confirmation and the network
// error. The other boxes take FormCaption(this).
const QString kCaption = QStringLiteral("비밀번호변경");
const QString kEnterOld = QStringLiteral("기존비밀번호를 입력하세요.");
const QString kCheckOld = QStringLiteral("기존비밀번호를 확인해 주세요.");
const QString kEnterNew = QStringLiteral("새 비밀번호를 입력하세요.");
const QString kMismatch = QStringLiteral("새 비밀번호와 새 비밀번호 확인이 다릅니다.");
const QString kMalformed = QStringLiteral("비밀번호가 형식에 맞지 않습니다. 변경하시겠습니까?");
const QString kChanged = QStringLiteral("비밀번호가 변경되었습니다.");

// Each password field starts hidden; chk_pass_viewClick switches all three to plain text together.
QLineEdit *PasswordField(QWidget *parent, const char *name) {
    QLineEdit *edit = MakeEdit(parent, QLatin1String(name));
    edit->setEchoMode(QLineEdit::Password);
    return edit;
}

} // namespace

StoreInfoDialog::StoreInfoDialog(web::WebClient &web, PasswordChangeAccount account, QWidget *parent)
    : QDialog(parent), web_(web), account_(std::move(account)) {
    setObjectName(QStringLiteral("Tcompanyinfof"));
    setWindowTitle(QStringLiteral("업소정보변경"));
    setModal(true);

    txt_pass_old = PasswordField(this, "txt_pass_old");
    txt_pass_new1 = PasswordField(this, "txt_pass_new1");
    txt_pass_new2 = PasswordField(this, "txt_pass_new2");
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("기존비밀번호"), txt_pass_old);
    form->addRow(QStringLiteral("새 비밀번호"), txt_pass_new1);
    form->addRow(QStringLiteral("비밀번호 확인"), txt_pass_new2);
    // The captions are the fields' buddies, so screen readers name the fields by them.
    for (QLineEdit *field : {txt_pass_old, txt_pass_new1, txt_pass_new2})
        if (auto *label = qobject_cast<QLabel *>(form->labelForField(field)))
            label->setBuddy(field);

    chk_pass_view = new QCheckBox(QStringLiteral("입력 내용 확인"), this);
    chk_pass_view->setObjectName(QStringLiteral("chk_pass_view"));
    connect(chk_pass_view, &QCheckBox::toggled, this, &StoreInfoDialog::chk_pass_viewClick);

    auto *rule1 = new QLabel(QStringLiteral("비밀번호는 영문,숫자,특수문자를 모두를 포함하여 8자리 이상"), this);
    rule1->setObjectName(QStringLiteral("lbl_pass_rule1"));
    auto *rule2 = new QLabel(QStringLiteral("특수문자 !, #,@, $, ^, * 사용가능"), this);
    rule2->setObjectName(QStringLiteral("lbl_pass_rule2"));

    btn_edit = new QPushButton(QStringLiteral("정보변경"), this);
    btn_edit->setObjectName(QStringLiteral("btn_edit"));
    btn_edit->setDefault(true);
    connect(btn_edit, &QPushButton::clicked, this, &StoreInfoDialog::btn_editClick);
    btn_cancel = new QPushButton(QStringLiteral("취 소"), this);
    btn_cancel->setObjectName(QStringLiteral("btn_cancel"));
    connect(btn_cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btn_edit);
    buttons->addWidget(btn_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(chk_pass_view);
    layout->addWidget(rule1);
    layout->addWidget(rule2);
    layout->addLayout(buttons);
}

void StoreInfoDialog::chk_pass_viewClick() {
    const auto mode = chk_pass_view->isChecked() ? QLineEdit::Normal : QLineEdit::Password;
    for (QLineEdit *field : {txt_pass_old, txt_pass_new1, txt_pass_new2})
        field->setEchoMode(mode);
}

void StoreInfoDialog::btn_editClick() {
    // A second press while a change is on its way does nothing.
    if (sending_)
        return;
    const PasswordChangeCheck check =
        CheckPasswordChange(txt_pass_old->text(), txt_pass_new1->text(), txt_pass_new2->text(), account_.storepass);
    // The fields show the new password and its confirmation as CheckPasswordChange returned them,
    // so what is sent is what the store sees.
    txt_pass_new1->setText(check.newPassword);
    txt_pass_new2->setText(check.confirmation);
    switch (check.verdict) {
    case PasswordChangeVerdict::MissingOld:
        messagebox::Warn(FormCaption(this), kEnterOld, this);
        txt_pass_old->setFocus();
        return;
    case PasswordChangeVerdict::WrongOld:
        messagebox::Warn(FormCaption(this), kCheckOld, this);
        txt_pass_old->setFocus();
        return;
    case PasswordChangeVerdict::MissingNew:
        messagebox::Warn(FormCaption(this), kEnterNew, this);
        txt_pass_new1->setFocus();
        return;
    case PasswordChangeVerdict::Mismatch:
        messagebox::Warn(FormCaption(this), kMismatch, this);
        txt_pass_new1->setFocus();
        return;
    case PasswordChangeVerdict::Malformed: {
        // The confirmation runs its own event loop, during which the dialog can be deleted. The
        // QPointer tells whether the dialog still exists before anything touches it.
        QPointer<StoreInfoDialog> self(this);
        const bool goOn = messagebox::Confirm(kCaption, kMalformed);
        if (!self || !goOn)
            return;
        break;
    }
    case PasswordChangeVerdict::Ready:
        break;
    }
    // The task is bound to this dialog with an empty continuation. sendChange takes its arguments
    // by value, so the coroutine keeps its own copies across the wait.
    QCoro::connect(sendChange(txt_pass_old->text(), check.newPassword, check.confirmation), this, [] {});
}

QCoro::Task<> StoreInfoDialog::sendChange(QString oldPassword, QString newPassword, QString confirmation) {
    QPointer<StoreInfoDialog> self(this);
    // Locking starts before the post, so neither a button nor closing can interrupt the wait.
    setSending(true);
    web::WebRequest request;
    request.action = web::ActionOf(web::Action::CompanyPassEdit);
    request.items = PasswordChangeItems(account_.storeid, oldPassword, account_.centerid, newPassword, confirmation);
    const web::WebResult result = co_await web_.post(std::move(request));
    // The dialog may have been deleted while the request was out; in that case nothing of it may
    // be touched.
    if (!self)
        co_return;
    setSending(false);
    if (!result.ok || !result.reply) {
        // No answer: the store learns why; anything else that went wrong ends the attempt
        // quietly (the web client has logged it). Nothing has changed either way.
        if (result.failure == web::WebFailure::Network || result.failure == web::WebFailure::Timeout)
            messagebox::Error(kCaption, web::FailureMessage(result.failure, result.errorCode));
        co_return;
    }
    const web::WebReply &reply = *result.reply;
    const QString msg = reply.textOr(QStringLiteral("msg"), QString()).trimmed();
    // When the common check rejects the reply, the server's message is shown. The kept password
    // and the fields stay as they are, and the form is already unlocked for another try.
    if (!web::JudgeCommon(reply)) {
        messagebox::Info(FormCaption(this), msg, this);
        co_return;
    }
    // The trimmed new password becomes the kept one, so a further change in this window is checked
    // against it.
    const QString changed = newPassword.trimmed();
    account_.storepass = changed;
    // A slot on passwordChanged may close or delete the dialog, hence the checks before the
    // message and before accept().
    emit passwordChanged(changed);
    if (!self)
        co_return;
    // An empty server message falls back to kChanged.
    messagebox::Info(FormCaption(this), msg.isEmpty() ? kChanged : msg, this);
    if (self)
        accept();
}

void StoreInfoDialog::reject() {
    if (sending_)
        return;
    QDialog::reject();
}

void StoreInfoDialog::setSending(bool sending) {
    // chk_pass_view stays enabled, so the typed text can still be shown while waiting.
    sending_ = sending;
    for (QWidget *w :
         std::initializer_list<QWidget *>{txt_pass_old, txt_pass_new1, txt_pass_new2, btn_edit, btn_cancel})
        w->setEnabled(!sending);
}
