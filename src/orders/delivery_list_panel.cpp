/*
 * Builds the open-request grid, its side caption and buttons and the failure note, and runs the
 * list's loads. LoadDeliveryList posts a load and, once the reply arrives, hands it to
 * fillFromReply, which turns it through ReadLoadReply into rows for the model. A generation
 * counter lets only the newest load's reply reach the model. A failed load shows the note and arms
 * a single-shot timer that starts LoadDeliveryList again with the same sale number; a successful
 * load stops the timer and resets the pause. Each load uses the web client, tables and store ids
 * as they are set at that moment.
 */
#include "orders/delivery_list_panel.h"

#include "orders/delivery_list_load.h"
#include "core/clock.h"
#include "web/web_client.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

using namespace DeliveryList;

DeliveryListPanel::DeliveryListPanel(const Clock &clock, QWidget *parent)
    : QWidget(parent), clock_(clock), model_(new DeliveryListModel(this)) {
    setObjectName(QStringLiteral("pnl_delivery_temp"));
    grd_delivery_temp = new QTableView(this);
    grd_delivery_temp->setObjectName(QStringLiteral("grd_delivery_temp"));
    grd_delivery_temp->setModel(model_);
    grd_delivery_temp->setSelectionBehavior(QAbstractItemView::SelectRows);
    grd_delivery_temp->setSelectionMode(QAbstractItemView::SingleSelection);
    grd_delivery_temp->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grd_delivery_temp->setShowGrid(true);
    grd_delivery_temp->setWordWrap(false);
    // A narrow cell keeps the end of its text: the time of a date-time, the dong of an
    // address, the last digits of a phone number.
    grd_delivery_temp->setTextElideMode(Qt::ElideLeft);
    grd_delivery_temp->verticalHeader()->setDefaultSectionSize(26);
    grd_delivery_temp->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grd_delivery_temp->verticalHeader()->hide();
    grd_delivery_temp->setToolTip(
        QStringLiteral("요청 목록을 더블클릭하시면 요청건의 자세히보기를 할 수 있습니다."));
    QHeaderView *header = grd_delivery_temp->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setHighlightSections(false);
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    // Width comes from the column table; a 0 width hides the column, which still gets 60 so that
    // it has that width if it is shown later without being sized.
    for (int c = 0; c < kColumnCount; ++c) {
        const int width = Columns()[c].startWidth;
        grd_delivery_temp->setColumnWidth(c, width > 0 ? width : 60);
        grd_delivery_temp->setColumnHidden(c, width == 0);
    }
    // Only the header row opens the layout settings; the panel itself shows no menu.
    connect(header, &QWidget::customContextMenuRequested, this, [this] { emit layoutSettingsRequested(); });
    connect(grd_delivery_temp, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex &index) { emit detailRequested(index.row()); });

    btn_orderdetail = new QPushButton(QStringLiteral("자세히보기"), this);
    btn_orderdetail->setObjectName(QStringLiteral("btn_orderdetail"));
    btn_orderdetail->setFocusPolicy(Qt::NoFocus);
    btn_orderdetail->setAccessibleName(btn_orderdetail->text());
    // With nothing selected or current, the signal carries -1 as it is.
    connect(btn_orderdetail, &QPushButton::clicked, this, [this] { emit detailRequested(selectedRow()); });

    btn_resend_undispatched = new QPushButton(QStringLiteral("미전송 다시 전송"), this);
    btn_resend_undispatched->setObjectName(QStringLiteral("btn_resend_undispatched"));
    btn_resend_undispatched->setAccessibleName(btn_resend_undispatched->text());
    btn_resend_undispatched->setToolTip(
        QStringLiteral("저장되었으나 배달대행사 서버로 전송되지 않은 요청을 같은 요청번호로 다시 전송합니다."));
    // Stays hidden until setUndispatched receives a non-empty set.
    btn_resend_undispatched->hide();
    connect(btn_resend_undispatched, &QPushButton::clicked, this, &DeliveryListPanel::resendUndispatchedRequested);

    // The list's caption and its button stand beside the list, not above or below it: on
    // a low screen the height goes to the list's rows.
    auto *caption = new QLabel(QStringLiteral("배달요청 목록"), this);
    caption->setObjectName(QStringLiteral("lbl_delivery_temp"));
    caption->setAlignment(Qt::AlignCenter);
    QFont bold = caption->font();
    bold.setBold(true);
    caption->setFont(bold);
    caption->setBuddy(grd_delivery_temp);
    grd_delivery_temp->setAccessibleName(caption->text());

    // Over the list while a load has failed: the list below is empty for want of a reply.
    lbl_delivery_load_failed = new QLabel(this);
    lbl_delivery_load_failed->setObjectName(QStringLiteral("lbl_delivery_load_failed"));
    lbl_delivery_load_failed->setWordWrap(true);
    lbl_delivery_load_failed->setStyleSheet(QStringLiteral("color: #b00020; font-weight: bold;"));
    lbl_delivery_load_failed->hide();

    retryTimer_.setSingleShot(true);
    // A retry is an ordinary load with its own generation ticket, for the sale number of the last
    // failure; a load that succeeds first stops this timer in clearLoadFailure.
    connect(&retryTimer_, &QTimer::timeout, this, [this] { LoadDeliveryList(retrySaleno_); });

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto *listColumn = new QVBoxLayout();
    listColumn->setSpacing(2);
    listColumn->addWidget(lbl_delivery_load_failed);
    listColumn->addWidget(grd_delivery_temp, 1);
    layout->addLayout(listColumn, 1);
    auto *side = new QVBoxLayout();
    side->setSpacing(4);
    side->addWidget(caption);
    side->addWidget(btn_orderdetail);
    side->addWidget(btn_resend_undispatched);
    side->addStretch(1);
    layout->addLayout(side);
}

void DeliveryListPanel::setStore(const QString &storeid, const QString &centerid) {
    storeid_ = storeid;
    centerid_ = centerid;
}

void DeliveryListPanel::showElapsedColumn() {
    grd_delivery_temp->setColumnHidden(ColElapsed, false);
    grd_delivery_temp->setColumnWidth(ColElapsed, 35);
}

QCoro::Task<> DeliveryListPanel::LoadDeliveryList(QString saleno) {
    // Every call takes a new ticket, so when two loads overlap, the one started first finds a
    // newer ticket after its reply and drops it.
    const quint64 ticket = ++generation_;
    // Without a web client the list is only cleared to its one empty row: no note, no retry and no
    // loaded signal.
    if (!web_) {
        model_->clear();
        co_return;
    }
    // The coroutine resumes after the reply; the QPointer tells whether the panel still exists
    // before any member is touched.
    QPointer<DeliveryListPanel> self(this);
    const web::WebResult result = co_await web_->post(LoadRequest(storeid_, saleno, centerid_));
    // The panel may be gone, or a newer load may have been started meanwhile.
    if (!self || ticket != generation_)
        co_return;
    if (result.ok && result.reply)
        clearLoadFailure();
    else
        noteLoadFailure(saleno);
    // A failed load passes nullptr, so the list is emptied as well, and loaded is emitted either
    // way.
    fillFromReply(result.ok && result.reply ? &*result.reply : nullptr);
}

QString DeliveryListPanel::LoadFailureText(const QDateTime &since) {
    return QStringLiteral("목록을 불러오지 못했습니다 (%1부터). 다시 시도합니다.")
        .arg(since.toString(QStringLiteral("HH:mm")));
}

// While a failure is in progress the growing pause is kept; the new first pause takes effect after
// the next success, the new cap at the next failure.
void DeliveryListPanel::setRetryDelays(int firstMs, int maxMs) {
    firstRetryMs_ = firstMs;
    maxRetryMs_ = maxMs;
    if (!loadFailed())
        retryMs_ = firstMs;
}

void DeliveryListPanel::noteLoadFailure(const QString &saleno) {
    // The time is taken only at the first failure, so the note keeps showing when the trouble
    // began through every retry.
    if (!failedSince_.isValid())
        failedSince_ = clock_.now();
    const QString text = LoadFailureText(failedSince_);
    lbl_delivery_load_failed->setText(text);
    lbl_delivery_load_failed->setAccessibleName(text);
    lbl_delivery_load_failed->show();
    retrySaleno_ = saleno;
    retryTimer_.start(retryMs_);
    // The timer uses the current pause, then the pause doubles up to the cap: 5000, 10000, 20000,
    // 40000, then 60000 instead of 80000 and 60000 from then on. The doubling is done in qint64 so
    // that a large pause cannot overflow int.
    retryMs_ = int(qMin<qint64>(qint64(retryMs_) * 2, maxRetryMs_));
}

void DeliveryListPanel::clearLoadFailure() {
    // The timer is stopped and the pause reset even when no failure was noted; the early return
    // below only skips the note.
    retryTimer_.stop();
    retryMs_ = firstRetryMs_;
    if (!failedSince_.isValid())
        return;
    failedSince_ = QDateTime();
    lbl_delivery_load_failed->hide();
    lbl_delivery_load_failed->clear();
    lbl_delivery_load_failed->setAccessibleName(QString());
}

void DeliveryListPanel::fillFromReply(const web::WebReply *reply) {
    QList<Row> rows;
    if (reply) {
        CustomerNumbers numbers(db_);
        // Customer numbers are looked up in the panel's tables, and the current wall-clock minute
        // fills the elapsed column of the new rows.
        rows = ReadLoadReply(*reply, std::ref(numbers), WallMinutes(clock_.now()));
    }
    model_->replaceRows(std::move(rows));
    emit loaded();
}

void DeliveryListPanel::UpdateElapsedMinutes() {
    // With the display switch off, column 24 keeps the values it got at load time.
    if (!detailView2_)
        return;
    model_->updateElapsed(WallMinutes(clock_.now()));
    // The grid is repainted so that the new elapsed texts show at once.
    grd_delivery_temp->viewport()->update();
}

int DeliveryListPanel::selectedRow() const {
    // A selected row wins; otherwise the current index, which can exist without a selection.
    const QModelIndexList selected = grd_delivery_temp->selectionModel()->selectedRows();
    if (!selected.isEmpty())
        return selected.first().row();
    const QModelIndex current = grd_delivery_temp->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void DeliveryListPanel::setUndispatched(const QSet<QString> &salenos) {
    model_->setUndispatched(salenos);
    // The resend button is shown exactly while the set holds a sale number.
    btn_resend_undispatched->setVisible(!salenos.isEmpty());
}
