/*
 * Builds the first-start window and runs its one check. confirm reads the chosen source through
 * readChoice and probes the order server with OrderServerAnswers. Only when the server answers
 * does it save with SaveFirstConfig and accept. While the probe runs, setChecking disables the
 * radio buttons, OK and the fields, and updateChoice keeps the unchosen source's field disabled.
 * checking_ also makes a second confirm return at once.
 */
#include "app/first_start_dialog.h"

#include "app/first_start_config.h"
#include "core/logs.h"
#include "core/paths.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <qcoro/qcoronetworkreply.h>

#include <chrono>

// Resolves the order role's URL at path "/" and sends a GET that does not follow redirects, so a
// redirect reply itself counts as an answer. An empty URL gives false without sending a request.
QCoro::Task<bool> OrderServerAnswers(QNetworkAccessManager *manager, Config config, int timeoutMs) {
    const QUrl url = config.resolve(QStringLiteral("order"), 80).url(QStringLiteral("/"));
    if (url.isEmpty())
        co_return false;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // A QPointer is used because the reply can be deleted while the coroutine waits, for example
    // together with its manager. The null check after the await depends on this.
    QPointer<QNetworkReply> reply = manager->get(request);
    const bool finished = co_await qCoro(reply.data()).waitForFinished(std::chrono::milliseconds(timeoutMs));
    if (!reply)
        co_return false;
    // Any HTTP answer, even a refusal of the page, shows that the server is there.
    const bool answered = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    // A request that timed out is aborted. The status read just before plays no part, because
    // finished is false.
    if (!finished)
        reply->abort();
    // deleteLater rather than delete, because the reply may still be delivering its signals.
    reply->deleteLater();
    // True only for a finished reply that carries an HTTP status; a connection error or a time-out
    // gives false.
    co_return finished &&answered;
}

FirstStartDialog::FirstStartDialog(QWidget *parent) : QDialog(parent), manager_(new QNetworkAccessManager(this)) {
    setObjectName(QStringLiteral("frm_first_start"));
    setWindowTitle(QStringLiteral("처음 시작 - 배달대행 서버 설정"));
    auto *intro =
        new QLabel(QStringLiteral("배달대행사 서버 설정이 없습니다.\n배달대행사에서 받은 설정 파일을 선택하거나 "
                                  "주문 서버 주소를 입력해 주세요."),
                   this);
    intro->setWordWrap(true);
    rdo_file = new QRadioButton(QStringLiteral("설정 파일 사용"), this);
    rdo_file->setObjectName(QStringLiteral("rdo_file"));
    rdo_file->setAccessibleName(rdo_file->text());
    rdo_file->setChecked(true);
    txt_config_file = new QLineEdit(this);
    txt_config_file->setObjectName(QStringLiteral("txt_config_file"));
    txt_config_file->setAccessibleName(QStringLiteral("설정 파일"));
    btn_browse = new QPushButton(QStringLiteral("찾아보기..."), this);
    btn_browse->setObjectName(QStringLiteral("btn_browse"));
    btn_browse->setAccessibleName(QStringLiteral("설정 파일 찾아보기"));
    rdo_address = new QRadioButton(QStringLiteral("주문 서버 주소 입력"), this);
    rdo_address->setObjectName(QStringLiteral("rdo_address"));
    rdo_address->setAccessibleName(rdo_address->text());
    txt_order_server = new QLineEdit(this);
    txt_order_server->setObjectName(QStringLiteral("txt_order_server"));
    txt_order_server->setAccessibleName(QStringLiteral("주문 서버 주소"));
    txt_order_server->setPlaceholderText(QStringLiteral("예: order.example.co.kr 또는 192.168.0.10:8080"));
    // 260 leaves room for a 253-character host plus ':' and a five-digit port (253 + 1 + 5 = 259).
    txt_order_server->setMaxLength(260);
    lbl_status = new QLabel(this);
    lbl_status->setObjectName(QStringLiteral("lbl_status"));
    lbl_status->setAccessibleName(QStringLiteral("설정 확인 결과"));
    lbl_status->setWordWrap(true);
    // Plain text, so error messages that contain file paths are never read as rich text.
    lbl_status->setTextFormat(Qt::PlainText);
    btn_ok = new QPushButton(QStringLiteral("확인"), this);
    btn_ok->setObjectName(QStringLiteral("btn_ok"));
    btn_ok->setAccessibleName(btn_ok->text());
    btn_ok->setDefault(true);
    btn_cancel = new QPushButton(QStringLiteral("종료"), this);
    btn_cancel->setObjectName(QStringLiteral("btn_cancel"));
    btn_cancel->setAccessibleName(QStringLiteral("종료"));

    auto *grid = new QGridLayout;
    grid->addWidget(rdo_file, 0, 0, 1, 2);
    grid->addWidget(txt_config_file, 1, 0);
    grid->addWidget(btn_browse, 1, 1);
    grid->addWidget(rdo_address, 2, 0, 1, 2);
    grid->addWidget(txt_order_server, 3, 0, 1, 2);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(btn_ok, QDialogButtonBox::AcceptRole);
    buttons->addButton(btn_cancel, QDialogButtonBox::RejectRole);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addLayout(grid);
    layout->addWidget(lbl_status);
    layout->addWidget(buttons);
    // The width is fixed at 480; the height follows the layout.
    resize(480, sizeHint().height());

    // Only rdo_file is connected. Because the two radio buttons exclude each other, choosing
    // rdo_address also toggles rdo_file off and fires this signal.
    connect(rdo_file, &QRadioButton::toggled, this, &FirstStartDialog::updateChoice);
    connect(btn_browse, &QPushButton::clicked, this, &FirstStartDialog::chooseFile);
    // The button box's own accepted() is left unconnected: the check decides.
    connect(btn_ok, &QPushButton::clicked, this, [this] { confirm(); });
    connect(btn_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Sets the starting enabled state: the file source is chosen, so the address field starts
    // disabled.
    updateChoice();
}

QString FirstStartDialog::statusText() const {
    return lbl_status->text();
}

// Runs on each toggle and from setChecking, so the fields follow both the chosen source and any
// check in progress.
void FirstStartDialog::updateChoice() {
    const bool file = rdo_file->isChecked();
    txt_config_file->setEnabled(file && !checking_);
    btn_browse->setEnabled(file && !checking_);
    txt_order_server->setEnabled(!file && !checking_);
}

void FirstStartDialog::setChecking(bool on) {
    checking_ = on;
    rdo_file->setEnabled(!on);
    rdo_address->setEnabled(!on);
    btn_ok->setEnabled(!on);
    updateChoice();
}

void FirstStartDialog::chooseFile() {
    const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("설정 파일 선택"), QString(),
                                                      QStringLiteral("설정 파일 (*.conf *.ini);;모든 파일 (*)"));
    // A cancelled file dialog returns an empty name, and the field keeps its text.
    if (!file.isEmpty())
        txt_config_file->setText(file);
}

std::optional<Config> FirstStartDialog::readChoice(QString *error) const {
    // The file path is trimmed here; ConfigForOrderServer trims the typed address itself.
    if (rdo_file->isChecked())
        return ReadHandedConfig(txt_config_file->text().trimmed(), error);
    return ConfigForOrderServer(txt_order_server->text(), error);
}

QCoro::Task<> FirstStartDialog::confirm() {
    // A press while a check is running is ignored.
    if (checking_)
        co_return;
    QString error;
    std::optional<Config> config = readChoice(&error);
    if (!config) {
        lbl_status->setText(error);
        co_return;
    }
    // The dialog can be destroyed while the probe is awaited. self then turns null, and nothing
    // after the await touches members.
    QPointer<FirstStartDialog> self(this);
    setChecking(true);
    lbl_status->setText(QStringLiteral("주문 서버에 연결하는 중입니다..."));
    const bool answers = co_await OrderServerAnswers(manager_, *config, kAnswerTimeoutMs);
    if (!self)
        co_return;
    // Controls are re-enabled before any outcome, so the store can correct its input after a
    // failure.
    setChecking(false);
    if (!answers) {
        // The message shows the host and port that the order role resolves to, the same ones the
        // probe used.
        const Endpoint order = config->resolve(QStringLiteral("order"), 80);
        lbl_status->setText(QStringLiteral("주문 서버(%1:%2)가 응답하지 않습니다. 주소와 인터넷 연결을 확인해 주세요. "
                                           "설정은 저장되지 않았습니다.")
                                .arg(order.host)
                                .arg(order.port));
        co_return;
    }
    if (!SaveFirstConfig(*config, &error)) {
        lbl_status->setText(error);
        co_return;
    }
    WriteInfoLog(QStringLiteral("first start: the agency's server configuration was saved"));
    // Reloaded from the saved file, so config() returns what the working folder now holds,
    // including the path of the copied CA file.
    config_ = Config::load(Paths::ConfigFile());
    accept();
}
