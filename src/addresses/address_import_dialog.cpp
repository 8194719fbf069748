/*
 * A dialog that fetches the agency's service areas when it is first shown and lets the user tick
 * the areas to import and whether their lots are wanted. On "입 력" it fetches the chosen areas'
 * details and replaces the address book with them. Both requests run as coroutines. generation_ is
 * raised at each start, by the busy panel's cancel button and by reject, and a reply whose
 * generation no longer matches is dropped. A QPointer guards against the dialog being deleted
 * during the wait. The busy panel disables saving until a request ends, and alerts hide themselves
 * after a second.
 */
#include "addresses/address_import_dialog.h"

#include "addresses/address_requests.h"
#include "ui_common/grid_items.h"
#include "ui_common/message_box.h"
#include "web/web_client.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kAlertDisplayMs = 1000;
const QString kImportCaption = QStringLiteral("주소가져오기");
const QString kOtherCopySaving = QStringLiteral(
    "다른 창의 프로그램이 주소록을 저장하고 있어 받은 주소를 저장하지 못했습니다.\n잠시 뒤 다시 입력하세요.");

} // namespace

AddressImportDialog::AddressImportDialog(web::WebClient &client, QSqlDatabase db, QString agencyId, QWidget *parent)
    : QDialog(parent), client_(client), db_(std::move(db)), agencyId_(std::move(agencyId)) {
    setObjectName(QStringLiteral("jusoreceivef"));
    setWindowTitle(QStringLiteral("기초 주소 설정 가져오기"));
    buildUi();
}

QString AddressImportDialog::NothingChosenMarkup() {
    return QStringLiteral("<P align=\"center\"></P> [ 주소가져오기 ]</FONT><br><br><P align=\"center\"></P> ") +
           QStringLiteral("가져올 서비스 지역을 하나이상 선택하세요.") + QStringLiteral("<br>");
}

void AddressImportDialog::buildUi() {
    auto *layout = new QVBoxLayout(this);

    grid_ = new QTableWidget(0, ColCount, this);
    grid_->setObjectName(QStringLiteral("grd_address_master1"));
    grid_->setAccessibleName(QStringLiteral("가져올 서비스 지역"));
    grid_->setHorizontalHeaderLabels({QString(), QStringLiteral("선택"), QStringLiteral("주소코드"),
                                      QStringLiteral("서 비 스 지 역"), QStringLiteral("권역"),
                                      QStringLiteral("시/구/군"), QStringLiteral("읍/면/동"), QStringLiteral("리"),
                                      QStringLiteral("세부주소등록")});
    // The code column stays hidden, but gridAreas reads it back, so fillGrid must keep filling it.
    grid_->setColumnHidden(ColCode, true);
    grid_->setColumnWidth(ColEmpty, 8);
    grid_->setColumnWidth(ColArea, 220);
    // Narrow enough that every column, the last one too, shows without scrolling.
    grid_->setColumnWidth(ColChosen, 44);
    for (int column : {ColSido, ColGugun, ColDong, ColRi})
        grid_->setColumnWidth(column, 90);
    grid_->verticalHeader()->setVisible(false);
    grid_->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(grid_);

    busyPanel_ = new QWidget(this);
    busyPanel_->setObjectName(QStringLiteral("pnl_loading"));
    auto *busyLayout = new QHBoxLayout(busyPanel_);
    busyLabel_ = new QLabel(busyPanel_);
    busyCancel_ = new QPushButton(QStringLiteral("기다리지 않기"), busyPanel_);
    busyCancel_->setObjectName(QStringLiteral("btn_loading_cancel"));
    busyLabel_->setObjectName(QStringLiteral("lbl_loading"));
    busyLabel_->setAccessibleName(QStringLiteral("진행 상황"));
    busyCancel_->setAccessibleName(busyCancel_->text());
    busyLayout->addWidget(busyLabel_, 1);
    busyLayout->addWidget(busyCancel_);
    busyPanel_->hide();
    layout->addWidget(busyPanel_);

    alert_ = new QLabel(this);
    alert_->setObjectName(QStringLiteral("alert"));
    alert_->setAccessibleName(QStringLiteral("알림"));
    alert_->setTextFormat(Qt::RichText);
    alert_->setAlignment(Qt::AlignCenter);
    alert_->hide();
    layout->addWidget(alert_);
    alertTimer_ = new QTimer(this);
    alertTimer_->setSingleShot(true);
    // On timeout the text is cleared as well, so alertMarkup reads empty once the alert is gone.
    connect(alertTimer_, &QTimer::timeout, alert_, [this] {
        alert_->hide();
        alert_->clear();
    });

    auto *buttons = new QHBoxLayout;
    save_ = new QPushButton(QStringLiteral("입 력"), this);
    save_->setObjectName(QStringLiteral("btn_save"));
    cancel_ = new QPushButton(QStringLiteral("취 소"), this);
    cancel_->setObjectName(QStringLiteral("btn_cancel"));
    save_->setAccessibleName(QStringLiteral("입력"));
    cancel_->setAccessibleName(QStringLiteral("취소"));
    buttons->addStretch();
    buttons->addWidget(save_);
    buttons->addWidget(cancel_);
    layout->addLayout(buttons);

    connect(save_, &QPushButton::clicked, this, &AddressImportDialog::btn_saveClick);
    connect(cancel_, &QPushButton::clicked, this, &AddressImportDialog::btn_cancelClick);
    connect(busyCancel_, &QPushButton::clicked, this, &AddressImportDialog::btn_loading_cancelClick);
    resize(760, 520);
}

void AddressImportDialog::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // The list is loaded on the first show only. Hiding and showing the dialog again keeps the
    // grid and the user's ticks.
    if (shownOnce_)
        return;
    shownOnce_ = true;
    LoadZoneList();
}

void AddressImportDialog::fillGrid(const QList<ZoneArea> &areas) {
    // Setting the row count to 0 first drops the old items, so no row of an earlier list remains.
    grid_->setRowCount(0);
    grid_->setRowCount(int(areas.size()));
    for (int r = 0; r < areas.size(); ++r) {
        const ZoneArea &a = areas[r];
        grid_->setItem(r, ColEmpty, GridTextItem(QString(), false));
        grid_->setItem(r, ColChosen, GridCheckItem(a.chosen));
        grid_->setItem(r, ColCode, GridTextItem(a.code, false));
        grid_->setItem(r, ColArea, GridTextItem(a.serviceArea(), false));
        grid_->setItem(r, ColSido, GridTextItem(a.sido, false));
        grid_->setItem(r, ColGugun, GridTextItem(a.gugun, false));
        grid_->setItem(r, ColDong, GridTextItem(a.dong, false));
        grid_->setItem(r, ColRi, GridTextItem(a.ri, false));
        grid_->setItem(r, ColDetails, GridCheckItem(a.withDetails));
    }
}

QList<ZoneArea> AddressImportDialog::gridAreas() const {
    QList<ZoneArea> areas;
    // A missing cell reads as empty text or as unticked, rather than failing.
    const auto text = [this](int r, int c) { return grid_->item(r, c) ? grid_->item(r, c)->text() : QString(); };
    const auto checked = [this](int r, int c) {
        return grid_->item(r, c) && grid_->item(r, c)->checkState() == Qt::Checked;
    };
    // Rows are read from the cells in grid order, so the user's current ticks are what gets
    // imported.
    for (int r = 0; r < grid_->rowCount(); ++r) {
        ZoneArea a;
        a.code = text(r, ColCode);
        a.sido = text(r, ColSido);
        a.gugun = text(r, ColGugun);
        a.dong = text(r, ColDong);
        a.ri = text(r, ColRi);
        a.chosen = checked(r, ColChosen);
        a.withDetails = checked(r, ColDetails);
        areas << a;
    }
    return areas;
}

QCoro::Task<> AddressImportDialog::LoadZoneList() {
    // The generation is taken before the request. A cancel, a close or a newer request raises
    // generation_, and the check after co_await then drops the stale reply.
    const int generation = ++generation_;
    showBusy(QStringLiteral("서비스 지역 목록을 받고 있습니다..."), false);
    QPointer<AddressImportDialog> self(this);
    const web::WebResult result = co_await client_.post(ZoneListRequest(agencyId_));
    // self is null when the dialog was deleted during the wait, and then nothing of it may be
    // touched. On a stale generation the busy panel is left as the canceller set it.
    if (!self || generation != generation_)
        co_return;
    // A failed request or a reply without records leaves the grid as it was. The busy panel is
    // hidden either way.
    if (result.ok && result.reply) {
        if (auto areas = ReadZoneList(*result.reply)) {
            MarkImportedAreas(db_, *areas);
            fillGrid(*areas);
        }
    }
    hideBusy();
}

QCoro::Task<> AddressImportDialog::RunImport() {
    const QList<ZoneArea> areas = gridAreas();
    const QString codes = ChosenAreaCodes(areas);
    // Without a chosen area no request is sent and the dialog stays open.
    if (codes.isEmpty()) {
        showAlert(NothingChosenMarkup());
        co_return;
    }
    const int generation = ++generation_;
    showBusy(QStringLiteral("선택한 지역의 건물과 번지를 받고 있습니다. 지역이 많으면 20분까지 걸릴 수 있습니다..."),
             true);
    QPointer<AddressImportDialog> self(this);
    const web::WebResult result = co_await client_.post(ZoneDetailRequest(agencyId_, codes));
    if (!self || generation != generation_)
        co_return;
    bool stored = false;
    bool lockedOut = false;
    if (result.ok && result.reply) {
        if (const auto import = ReadZoneDetails(*result.reply))
            stored = ReplaceAddressBook(db_, areas, *import, &lockedOut);
    }
    hideBusy();
    // In this case stored_ is not set and importFinished is not emitted. The dialog stays open, so
    // the user can press save again.
    if (lockedOut) {
        // Another copy of the program is saving its address book: this one keeps the
        // book it has, and the store may try again.
        messagebox::Info(kImportCaption, kOtherCopySaving);
        co_return;
    }
    stored_ = stored;
    // Emitted on failure as well: a failed request, a reply without records or a failed write all
    // give false.
    emit importFinished(stored);
    // self is checked again because a slot connected to importFinished may delete the dialog.
    if (self)
        accept();
}

void AddressImportDialog::btn_saveClick() {
    // The returned task is not awaited. RunImport runs until its first co_await and resumes when
    // the reply arrives, while showBusy keeps save disabled so a second import cannot start.
    RunImport();
}

void AddressImportDialog::btn_cancelClick() {
    reject();
}

void AddressImportDialog::btn_loading_cancelClick() {
    // When the reply arrives it fails the generation check and is ignored, so the grid and the
    // address book stay as they are.
    ++generation_;
    hideBusy();
}

void AddressImportDialog::reject() {
    // Raising the generation here also covers Esc and the window's close button, so a reply that
    // arrives after the dialog closed writes nothing.
    ++generation_;
    hideBusy();
    QDialog::reject();
}

void AddressImportDialog::showBusy(const QString &text, bool cancellable) {
    busyLabel_->setText(text);
    busyCancel_->setVisible(cancellable);
    busyPanel_->show();
    // Save stays off while busy, which keeps a second request from starting over the first.
    save_->setEnabled(false);
}

void AddressImportDialog::hideBusy() {
    busyPanel_->hide();
    save_->setEnabled(true);
}

bool AddressImportDialog::busy() const {
    // Uses isHidden rather than isVisible, so the state is right even while the dialog itself is
    // not shown.
    return !busyPanel_->isHidden();
}

QString AddressImportDialog::busyText() const {
    return busyLabel_->text();
}

QString AddressImportDialog::alertMarkup() const {
    return alert_->text();
}

void AddressImportDialog::showAlert(const QString &markup) {
    alert_->setText(markup);
    alert_->show();
    // Restarting the timer gives a newer alert its full second instead of whatever was left of the
    // old alert's time.
    alertTimer_->start(kAlertDisplayMs);
}
