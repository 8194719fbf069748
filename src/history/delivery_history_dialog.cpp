/*
 * Runs a modal dialog with two tabs: completed deliveries and deposit history. Each search posts
 * the session's store and center identifiers with a date range, awaits the reply as a coroutine,
 * and reads it into a table model. A per-tab generation counter, together with a QPointer, drops
 * replies that arrive after the dialog closed or after the search was cancelled or replaced. The
 * completed tab also drives the daily chart, a totals label and a detail panel built from the
 * row's cells and the card approvals kept in cards_. Exports write the visible columns of either
 * list in their on-screen order.
 */
#include "history/delivery_history_dialog.h"

#include "core/clock.h"
#include "core/display_formats.h"
#include "core/sale_number.h"
#include "history/completed_list_model.h"
#include "history/daily_chart.h"
#include "history/deposit_list_model.h"
#include "history/history_export.h"
#include "history/totals_last_proxy.h"
#include "settings/grid_layout_dialog.h"
#include "settings/grid_layouts.h"
#include "ui_common/controls.h"
#include "ui_common/message_box.h"
#include "ui_common/save_file_chooser.h"
#include "web/web_client.h"
#include "web/web_notices.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

using namespace history;

namespace {

const QString kWaitText = QStringLiteral("데이터 처리 중입니다.\r\n\r\n잠시만 기다려 주세요.");
const QString kRangeRefused = QStringLiteral("조회 기간은 3개월을 초과할 수 없습니다.");

// The fields of the detail panel: label, column of the list, and whether it is an amount.
struct DetailField {
    const char *label;
    int column;
    bool amount;
};
// showDetail pairs this array with detailFields_ by index, and buildDetailPanel creates the edits
// in this same order, so both must keep the same order.
const DetailField kDetailFields[] = {
    {"전표번호", ColSaleNo, false},    {"요청일시", ColRequested, false},  {"주문금액", ColAmount, true},
    {"결제요청", ColPaymentAsked, false}, {"고객결제", ColPaymentUsed, false}, {"배달직원", ColRider, false},
    {"고객주소", ColAddr1, false},     {"도착시간", ColArrival, false},    {"배달거리", ColDistance, false},
    {"기본금액", ColBaseFee, true},    {"할증금액", ColSurcharge, true},   {"대행금액", ColAgencyFee, true},
    {"초과거리할증", 15, true},        {"우천시할증", 16, true},           {"눈올때할증", 17, true},
    {"심야시간할증", 18, true},        {"주말할증", 19, true},             {"공휴일할증", 20, true},
    {"피크시간할증", 21, true},        {"콜초과할증", 22, true},           {"추가할증", 23, true},
    {"할인금액", 25, true},            {"영업구역초과", 36, true},         {"지번 할증", 37, true},
    {"지역 할증", 38, true},           {"건관리비콜수", ColPartCount, true}, {"건당 관리비", ColPartMoney, true},
};

// The maximum date is today, so neither end of a range can be set in the future.
QDateEdit *DateEdit(const QString &name, const QString &accessible, const QDate &today) {
    auto *edit = new QDateEdit;
    edit->setObjectName(name);
    edit->setAccessibleName(accessible);
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    edit->setMaximumDate(today);
    return edit;
}

// Both lists are read-only and select whole rows, one at a time.
QTableView *ListView(const QString &name, const QString &accessible) {
    auto *view = new QTableView;
    view->setObjectName(name);
    view->setAccessibleName(accessible);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->verticalHeader()->setVisible(false);
    view->verticalHeader()->setDefaultSectionSize(22);
    return view;
}

} // namespace

DeliveryHistoryDialog::DeliveryHistoryDialog(QSqlDatabase layouts, web::WebClient &web, const Clock &clock,
                                             HistorySession session, QString workFolder, SaveFileChooser &files,
                                             QWidget *parent)
    : QDialog(parent), layouts_(std::move(layouts)), web_(web), clock_(clock), session_(std::move(session)),
      workFolder_(std::move(workFolder)), files_(files) {
    setObjectName(QStringLiteral("Tdeliveryorderlogf"));
    setWindowTitle(QStringLiteral("배달대행 완료내용"));
    setAccessibleName(windowTitle());
    setModal(true);
    buildUi();

    // Both tabs start with the range from yesterday to today. buildUi must already have created
    // the date edits.
    const QDate today = clock_.today();
    dtp_start1->setDate(today.addDays(-1));
    dtp_end1->setDate(today);
    dtp_start2->setDate(today.addDays(-1));
    dtp_end2->setDate(today);
    pages_->setCurrentIndex(0);
    // The detail panel starts hidden and only appears on a detail request.
    hideDetail();
    // The saved layout is applied before the first search fills the list.
    applyLayout();
    // The completed search starts as soon as the dialog is built, through the same range check a
    // click goes through.
    btn_search1Click();
}

DeliveryHistoryDialog::~DeliveryHistoryDialog() { history::ReleaseReplyBuffers(); }

void DeliveryHistoryDialog::buildUi() {
    pages_ = new QTabWidget;
    pages_->setObjectName(QStringLiteral("pgc_log"));
    pages_->setAccessibleName(QStringLiteral("완료내용"));
    pages_->addTab(buildCompletedPage(), QStringLiteral("배달대행 완료현황"));
    pages_->addTab(buildDepositPage(), QStringLiteral("배달대행 예치금현황"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pages_);
    // Within the screen: the window is moved there whole, never cut off at its bottom.
    QSize size(1100, 700);
    // screen() can be null. Otherwise the window is shrunk to the available size. For example,
    // 1280×720 available gives 1264×672, so the window becomes 1100×672.
    if (const QScreen *shown = screen())
        size = size.boundedTo(shown->availableSize() - QSize(16, 48)); // the frame and title bar
    resize(size);
}

QWidget *DeliveryHistoryDialog::buildCompletedPage() {
    auto *page = new QWidget;
    const QDate today = clock_.today();
    // Creates the widgets the constructor and the search methods use later as members.
    dtp_start1 = DateEdit(QStringLiteral("dtp_start1"), QStringLiteral("완료현황 시작일"), today);
    dtp_end1 = DateEdit(QStringLiteral("dtp_end1"), QStringLiteral("완료현황 종료일"), today);
    btn_search1 = MakeButton(nullptr, QStringLiteral("btn_search1"), QStringLiteral("조 회"));
    btn_detail = MakeButton(nullptr, QStringLiteral("btn_detail"), QStringLiteral("자세히보기"));
    btn_excel1 = MakeButton(nullptr, QStringLiteral("btn_excel1"), QStringLiteral("엑셀 자료 변환"));
    chk_chart = new QCheckBox(QStringLiteral("그래프 보기"));
    chk_chart->setObjectName(QStringLiteral("chk_chart"));
    chk_chart->setAccessibleName(chk_chart->text());
    chk_chart->setChecked(true);

    auto *bar = new QHBoxLayout;
    auto *period = new QLabel(QStringLiteral("조회기간"));
    period->setBuddy(dtp_start1);
    bar->addWidget(period);
    bar->addWidget(dtp_start1);
    bar->addWidget(new QLabel(QStringLiteral("~")));
    bar->addWidget(dtp_end1);
    bar->addWidget(btn_search1);
    bar->addWidget(btn_detail);
    bar->addWidget(btn_excel1);
    bar->addStretch();
    bar->addWidget(chk_chart);

    chart_ = new DailyChart;
    chart_->setObjectName(QStringLiteral("cht_daily"));
    lbl_chart_totals = new QLabel;
    lbl_chart_totals->setObjectName(QStringLiteral("lbl_chart_totals"));
    lbl_chart_totals->setAccessibleName(QStringLiteral("기간 합계"));
    lbl_chart_totals->setMinimumWidth(200);
    auto *chartBox = new QWidget;
    chartBox->setObjectName(QStringLiteral("pnl_chart"));
    auto *chartRow = new QHBoxLayout(chartBox);
    chartRow->setContentsMargins(0, 0, 0, 0);
    chartRow->addWidget(chart_, 1);
    chartRow->addWidget(lbl_chart_totals);
    // The checkbox shows or hides the whole chart box, the totals label included.
    connect(chk_chart, &QCheckBox::toggled, chartBox, &QWidget::setVisible);

    pnl_wait = new QFrame;
    pnl_wait->setObjectName(QStringLiteral("pnl_wait"));
    pnl_wait->setFrameShape(QFrame::StyledPanel);
    auto *waitLabel = new QLabel(kWaitText);
    waitLabel->setObjectName(QStringLiteral("lbl_wait"));
    pgb_wait = new QProgressBar;
    pgb_wait->setObjectName(QStringLiteral("pgb_wait"));
    pgb_wait->setAccessibleName(QStringLiteral("조회 진행"));
    pgb_wait->setRange(0, 100);
    btn_cancel = MakeButton(nullptr, QStringLiteral("btn_cancel"), QStringLiteral("취소"));
    auto *waitRow = new QHBoxLayout(pnl_wait);
    waitRow->addWidget(waitLabel);
    waitRow->addWidget(pgb_wait, 1);
    waitRow->addWidget(btn_cancel);
    // The wait panel stays hidden until showWait is first called.
    pnl_wait->hide();

    lbl_search_note = new QLabel;
    lbl_search_note->setObjectName(QStringLiteral("lbl_search_note"));
    lbl_search_note->setAccessibleName(QStringLiteral("조회 결과 안내"));
    lbl_search_note->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold;"));
    lbl_search_note->hide();

    completed_ = new CompletedListModel(this);
    // The proxy is given the role that marks the totals row and the role that carries the sort
    // keys.
    completedProxy_ = new TotalsLastProxy(CompletedListModel::TotalsRowRole, CompletedListModel::SortRole, this);
    completedProxy_->setSourceModel(completed_);
    grd_deliverymaster = ListView(QStringLiteral("grd_deliverymaster"), QStringLiteral("배달대행 완료현황"));
    grd_deliverymaster->setModel(completedProxy_);
    // Sorting by header click is on, but no sort indicator is drawn.
    grd_deliverymaster->setSortingEnabled(true);
    grd_deliverymaster->horizontalHeader()->setSortIndicatorShown(false);
    grd_deliverymaster->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    // These default hidden columns can be overridden by applyLayout.
    for (int c = 0; c < CompletedColumnCount; ++c)
        grd_deliverymaster->setColumnHidden(c, IsHiddenByDefault(c));
    grd_deliverymaster->setColumnWidth(ColNumber, 45);
    // The layout target wraps this view for both applyLayout and the layout window.
    layoutTarget_ = std::make_unique<TableViewLayoutTarget>(grd_deliverymaster, LayoutNamedColumns());

    auto *list = new QWidget;
    auto *listRow = new QHBoxLayout(list);
    listRow->setContentsMargins(0, 0, 0, 0);
    listRow->addWidget(grd_deliverymaster, 1);
    listRow->addWidget(buildDetailPanel());

    // The chart and the list share the height through a splitter, so that on a low screen
    // the list keeps its rows (and its totals row) in sight and the store can give either
    // more room.
    auto *split = new QSplitter(Qt::Vertical);
    split->setObjectName(QStringLiteral("spl_completed"));
    split->setAccessibleName(QStringLiteral("그래프와 완료현황 목록"));
    split->setChildrenCollapsible(false);
    split->addWidget(chartBox);
    split->addWidget(list);
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);

    auto *layout = new QVBoxLayout(page);
    layout->addLayout(bar);
    layout->addWidget(pnl_wait);
    layout->addWidget(lbl_search_note);
    layout->addWidget(split, 1);

    connect(btn_search1, &QPushButton::clicked, this, &DeliveryHistoryDialog::btn_search1Click);
    connect(btn_detail, &QPushButton::clicked, this, &DeliveryHistoryDialog::btn_detailClick);
    connect(btn_excel1, &QPushButton::clicked, this, &DeliveryHistoryDialog::btn_excel1Click);
    connect(btn_cancel, &QPushButton::clicked, this, &DeliveryHistoryDialog::btn_cancelClick);
    // A single click hides the detail panel. A double click maps the proxy row back to the model
    // row, because showDetail reads the model and sorting reorders the proxy.
    connect(grd_deliverymaster, &QTableView::clicked, this, [this] { hideDetail(); });
    connect(grd_deliverymaster, &QTableView::doubleClicked, this, [this](const QModelIndex &index) {
        showDetail(completedProxy_->mapToSource(index).row());
    });
    connect(grd_deliverymaster->horizontalHeader(), &QHeaderView::customContextMenuRequested, this,
            [this] { openLayoutWindow(); });
    return page;
}

QWidget *DeliveryHistoryDialog::buildDetailPanel() {
    pnl_detail = new QGroupBox(QStringLiteral("상세내용"));
    pnl_detail->setObjectName(QStringLiteral("pnl_detail"));
    pnl_detail->setAccessibleName(pnl_detail->title());
    // The fields scroll inside the panel, so it fits a low screen; the card approvals and
    // "닫 기" stay in sight below them.
    auto *fields = new QWidget;
    fields->setObjectName(QStringLiteral("pnl_detail_fields"));
    auto *form = new QFormLayout(fields);
    for (const DetailField &f : kDetailFields) {
        auto *edit = new QLineEdit;
        edit->setReadOnly(true);
        // The object name comes from the column, padded to two digits. For example, column 5 gives
        // "txt_detail_05".
        edit->setObjectName(QStringLiteral("txt_detail_%1").arg(f.column, 2, 10, QLatin1Char('0')));
        auto *label = new QLabel(QString::fromUtf8(f.label));
        label->setBuddy(edit);
        edit->setAccessibleName(label->text());
        form->addRow(label, edit);
        detailFields_ << edit;
    }
    // Five columns, in the order showDetail fills them.
    grd_carddetail = new QTableWidget(0, 5);
    grd_carddetail->setObjectName(QStringLiteral("grd_carddetail"));
    grd_carddetail->setAccessibleName(QStringLiteral("카드 승인내역"));
    grd_carddetail->setHorizontalHeaderLabels({QStringLiteral("승인일자"), QStringLiteral("승인번호"),
                                               QStringLiteral("승인금액"), QStringLiteral("카드사명"),
                                               QStringLiteral("취소일자")});
    grd_carddetail->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grd_carddetail->verticalHeader()->setVisible(false);
    auto *close = MakeButton(nullptr, QStringLiteral("btn_detail_close"), QStringLiteral("닫 기"));
    connect(close, &QPushButton::clicked, this, [this] { hideDetail(); });
    grd_carddetail->setMinimumHeight(80);
    grd_carddetail->setMaximumHeight(140);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("scr_detail"));
    scroll->setAccessibleName(QStringLiteral("상세내용 항목"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(fields);
    scroll->setMinimumHeight(100);
    auto *layout = new QVBoxLayout(pnl_detail);
    layout->addWidget(scroll, 1);
    layout->addWidget(grd_carddetail);
    layout->addWidget(close);
    // The panel is at least 340 px wide, or wide enough for the fields, a vertical scroll bar and
    // 24 px of margin, whichever is larger.
    pnl_detail->setMinimumWidth(
        std::max(340, fields->sizeHint().width() + scroll->verticalScrollBar()->sizeHint().width() + 24));
    return pnl_detail;
}

QWidget *DeliveryHistoryDialog::buildDepositPage() {
    auto *page = new QWidget;
    const QDate today = clock_.today();
    dtp_start2 = DateEdit(QStringLiteral("dtp_start2"), QStringLiteral("예치금현황 시작일"), today);
    dtp_end2 = DateEdit(QStringLiteral("dtp_end2"), QStringLiteral("예치금현황 종료일"), today);
    btn_search2 = MakeButton(nullptr, QStringLiteral("btn_search2"), QStringLiteral("조 회"));
    btn_excel2 = MakeButton(nullptr, QStringLiteral("btn_excel2"), QStringLiteral("엑셀 자료 변환"));
    auto *bar = new QHBoxLayout;
    auto *period = new QLabel(QStringLiteral("조회기간"));
    period->setBuddy(dtp_start2);
    bar->addWidget(period);
    bar->addWidget(dtp_start2);
    bar->addWidget(new QLabel(QStringLiteral("~")));
    bar->addWidget(dtp_end2);
    bar->addWidget(btn_search2);
    bar->addWidget(btn_excel2);
    bar->addStretch();

    lbl_deposit_note = new QLabel;
    lbl_deposit_note->setObjectName(QStringLiteral("lbl_deposit_note"));
    lbl_deposit_note->setAccessibleName(QStringLiteral("예치금 조회 안내"));
    lbl_deposit_note->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold;"));
    lbl_deposit_note->hide();

    deposit_ = new DepositListModel(this);
    grd_callmoney_sub = ListView(QStringLiteral("grd_callmoney_sub"), QStringLiteral("배달대행 예치금현황"));
    grd_callmoney_sub->setModel(deposit_);
    // The deposit list uses the model directly, with no proxy and no sorting.
    grd_callmoney_sub->setColumnWidth(DepDate, 140);

    auto *layout = new QVBoxLayout(page);
    layout->addLayout(bar);
    layout->addWidget(lbl_deposit_note);
    layout->addWidget(grd_callmoney_sub, 1);
    connect(btn_search2, &QPushButton::clicked, this, &DeliveryHistoryDialog::btn_search2Click);
    connect(btn_excel2, &QPushButton::clicked, this, &DeliveryHistoryDialog::btn_excel2Click);
    return page;
}

void DeliveryHistoryDialog::applyLayout() {
    // The saved layout goes first, so the rider-width fix and the detailView1 columns that follow
    // override it.
    ApplyHistoryLayout(layouts_, *layoutTarget_);
    // The reset width of the rider column is narrower than the created one: widen it.
    if (!grd_deliverymaster->isColumnHidden(ColRider) && grd_deliverymaster->columnWidth(ColRider) == 120)
        grd_deliverymaster->setColumnWidth(ColRider, 160);
    // The elapsed and completed columns depend only on session_.detailView1, whatever the saved
    // layout says.
    grd_deliverymaster->setColumnHidden(ColElapsed, !session_.detailView1);
    grd_deliverymaster->setColumnHidden(ColCompleted, !session_.detailView1);
    if (session_.detailView1) {
        grd_deliverymaster->setColumnWidth(ColElapsed, 60);
        grd_deliverymaster->setColumnWidth(ColCompleted, 130);
    }
}

void DeliveryHistoryDialog::openLayoutWindow() {
    // The layout window edits the completed list through layoutTarget_ and runs modally on top of
    // this dialog.
    GridLayoutDialog dialog(layouts_, nullptr, layoutTarget_.get(), true, this);
    dialog.exec();
}

// --- completed deliveries -------------------------------------------------------------

void DeliveryHistoryDialog::btn_search1Click() {
    // When the range is refused, only a message is shown; the current results stay on screen.
    const QDate first = dtp_start1->date(), last = dtp_end1->date();
    if (!RangeAllowed(first, last)) {
        messagebox::Info(pages_->tabText(pages_->currentIndex()), kRangeRefused, this);
        return;
    }
    // The coroutine is started, not awaited, so the click returns at its first co_await.
    searchCompleted(first, last);
}

QCoro::Task<> DeliveryHistoryDialog::searchCompleted(QDate first, QDate last) {
    // Taking a new generation means any pending reply from an earlier search no longer matches and
    // is dropped.
    const quint64 generation = ++completedGeneration_;
    completedRunning_ = true;
    // Old results are cleared before the request is made, so nothing stale is shown during the
    // wait.
    completed_->clear();
    cards_.clear();
    chart_->setFigures({});
    lbl_chart_totals->clear();
    hideDetail();
    lbl_search_note->hide();
    btn_search1->setEnabled(false);
    showWait(0);

    web::WebRequest request;
    request.action = web::ActionOf(web::Action::DeliveryMasterLoad);
    request.host = session_.logserver;
    // The completed reply size is capped at history::kMaxReplyBytes.
    request.maxReplyBytes = history::kMaxReplyBytes;
    request.keepRawBody = true; // read below, straight from the bytes
    request.items = {{QStringLiteral("param1"), session_.storeid},
                     {QStringLiteral("param3"), session_.centerip},
                     {QStringLiteral("param4"), session_.centerid},
                     {QStringLiteral("param11"), ShortDate(first)},
                     {QStringLiteral("param12"), ShortDate(last)}};
    // Progress moves through 0, 25, 50 and 75 as the steps finish, and the panel is hidden at the
    // end.
    showWait(25);
    QPointer<DeliveryHistoryDialog> self(this);
    const web::WebResult result = co_await web_.post(std::move(request));
    // self is checked first: if the dialog has been destroyed, no member may be touched.
    if (!self || generation != completedGeneration_)
        co_return; // closed, or the search was cancelled or replaced meanwhile
    showWait(50);
    if (!result.ok) {
        endCompletedSearch(web::FailureMessage(result.failure, result.errorCode));
        co_return;
    }
    CompletedPage page;
    // Reading stops at maxRows_ rows, and page.cut records whether rows were left out.
    const ReadError error = ReadCompletedReply(result.body, session_.detailView1, page, maxRows_);
    showWait(75);
    if (error == ReadError::Unreadable) {
        endCompletedSearch(web::FailureMessage(web::WebFailure::NotJson, 0));
        co_return;
    }
    if (error == ReadError::Refused) {
        endCompletedSearch(QStringLiteral("서버가 조회를 거절했습니다."));
        co_return;
    }
    // cut is read before page is moved into showCompletedPage.
    const bool cut = page.cut;
    showCompletedPage(std::move(page), first, last);
    // An empty failure text leaves the shown page in place. The cut note goes up after this,
    // because this call does not hide the note.
    endCompletedSearch({});
    if (cut) {
        lbl_search_note->setText(cutNote());
        lbl_search_note->show();
    }
}

QString DeliveryHistoryDialog::cutNote() const {
    // Both %1 placeholders take the same number, maxRows_ with thousands separators.
    return QStringLiteral("조회 결과가 %1건을 넘어 앞의 %1건만 표시합니다. 기간을 나누어 조회하세요.")
        .arg(FormatThousands(QString::number(maxRows_)));
}

void DeliveryHistoryDialog::showWait(int progress) {
    pgb_wait->setValue(progress);
    pnl_wait->show();
}

void DeliveryHistoryDialog::endCompletedSearch(const QString &failure) {
    // Reached on success, failure and cancel alike. Each path ends by emitting
    // completedSearchEnded.
    completedRunning_ = false;
    pnl_wait->hide();
    btn_search1->setEnabled(true);
    // On failure everything shown is cleared again, then the reason is shown in the note.
    if (!failure.isEmpty()) {
        completed_->clear();
        cards_.clear();
        chart_->setFigures({});
        lbl_search_note->setText(QStringLiteral("조회하지 못했습니다: ") + failure);
        lbl_search_note->show();
    }
    emit completedSearchEnded();
}

void DeliveryHistoryDialog::showCompletedPage(CompletedPage page, QDate first, QDate last) {
    // Records the range the list actually shows, which can differ from what the date edits hold
    // later.
    shownFirst_ = first;
    shownLast_ = last;
    // cards_ and the chart are taken from the page before it is moved into the model.
    cards_ = page.cards;
    chart_->setFigures(DailyFigures(page.rows, first, last));
    const CompletedTotals &t = page.totals;
    lbl_chart_totals->setText(
        QStringLiteral("%1건\n대행료 %2\n현금 %3\n카드 %4\n선결제 %5")
            .arg(FormatThousands(QString::number(t.rows)), FormatThousands(QString::number(t.agencyFee)),
                 FormatThousands(QString::number(t.cash)), FormatThousands(QString::number(t.card)),
                 FormatThousands(QString::number(t.prepaid))));
    completed_->setPage(std::move(page), session_.detailView1);
    // sort(-1) returns the proxy to model order and drops any column sort from an earlier result.
    completedProxy_->sort(-1);
}

void DeliveryHistoryDialog::btn_cancelClick() {
    // Only a running search can be cancelled.
    if (!completedRunning_)
        return;
    // Moving the generation on makes the awaited reply be ignored when it arrives; the shown code
    // does not stop the request itself.
    ++completedGeneration_; // the reply, when it comes, belongs to no search
    endCompletedSearch({});
    lbl_search_note->setText(QStringLiteral("조회를 취소했습니다."));
    lbl_search_note->show();
}

// --- details --------------------------------------------------------------------------

void DeliveryHistoryDialog::btn_detailClick() {
    const QModelIndex current = grd_deliverymaster->currentIndex();
    if (!current.isValid())
        return;
    // The current proxy index is mapped to a model row, as with a double click.
    showDetail(completedProxy_->mapToSource(current).row());
}

void DeliveryHistoryDialog::showDetail(int row) {
    // Rejects the filler and totals rows and any row outside the data.
    if (row < 0 || row >= completed_->dataRowCount())
        return;
    const QStringList cells = completed_->rowTexts(row);
    const std::optional<SaleNumber> number = SaleNumber::fromText(cells.at(ColSaleNo));
    // A row whose sale number does not parse leaves the panel as it was.
    if (!number)
        return;
    const QString &saleno = number->text();
    // Every field is reset first: amounts to "0", the others to blank.
    for (int i = 0; i < detailFields_.size(); ++i)
        detailFields_[i]->setText(kDetailFields[i].amount ? QStringLiteral("0") : QString());
    for (int i = 0; i < detailFields_.size(); ++i) {
        const DetailField &f = kDetailFields[i];
        QString text = cells.at(f.column);
        if (f.amount)
            text = NumberText(text);
        else if (f.column == ColAddr1)
            text = QStringList{cells.at(ColAddr1), cells.at(ColAddr2), cells.at(ColAddr3)}.join(QLatin1Char(' ')).trimmed();
        else if (f.column == ColDistance)
            text += QStringLiteral(" m");
        detailFields_[i]->setText(text);
    }
    grd_carddetail->setRowCount(0);
    for (const CardApproval &c : std::as_const(cards_)) {
        // Card approvals are matched to this row by the sale number's text.
        if (c.saleno != saleno)
            continue;
        const int r = grd_carddetail->rowCount();
        grd_carddetail->insertRow(r);
        const QStringList texts = {c.date, c.number, NumberText(c.price), c.company, c.cancelDate};
        for (int col = 0; col < texts.size(); ++col)
            grd_carddetail->setItem(r, col, new QTableWidgetItem(texts.at(col)));
    }
    pnl_detail->show();
}

void DeliveryHistoryDialog::hideDetail() {
    pnl_detail->hide();
}

// --- deposit --------------------------------------------------------------------------

void DeliveryHistoryDialog::btn_search2Click() {
    // Unlike the completed search, this search is made without a range check.
    searchDeposit(dtp_start2->date(), dtp_end2->date());
}

QCoro::Task<> DeliveryHistoryDialog::searchDeposit(QDate first, QDate last) {
    // Uses the same generation scheme as the completed search, with its own counter.
    const quint64 generation = ++depositGeneration_;
    depositRunning_ = true;
    deposit_->clear();
    lbl_deposit_note->hide();
    btn_search2->setEnabled(false);
    web::WebRequest request;
    request.action = web::ActionOf(web::Action::CallMoneySubLoad);
    request.host = session_.logserver;
    request.keepRawBody = true; // read below, straight from the bytes
    request.items = {{QStringLiteral("param1"), session_.storeid},
                     {QStringLiteral("param3"), session_.centerip},
                     {QStringLiteral("param4"), session_.centerid},
                     {QStringLiteral("param11"), ShortDate(first)},
                     {QStringLiteral("param12"), ShortDate(last)}};
    QPointer<DeliveryHistoryDialog> self(this);
    const web::WebResult result = co_await web_.post(std::move(request));
    if (!self || generation != depositGeneration_)
        co_return;
    QString failure;
    if (!result.ok) {
        failure = web::FailureMessage(result.failure, result.errorCode);
    } else {
        QList<QStringList> rows;
        bool cut = false;
        // The deposit reader reports a cut through a pointer rather than a page field.
        const ReadError error = ReadDepositReply(result.body, rows, maxRows_, &cut);
        if (error == ReadError::Unreadable) {
            failure = web::FailureMessage(web::WebFailure::NotJson, 0);
        } else if (error == ReadError::Refused) {
            failure = QStringLiteral("서버가 조회를 거절했습니다.");
        } else {
            // Rows are shown only when the reply was read and not refused.
            deposit_->setRows(std::move(rows));
            if (cut) {
                lbl_deposit_note->setText(cutNote());
                lbl_deposit_note->show();
            }
        }
    }
    // On failure the list stays as cleared at the start, and the reason is shown in the note.
    if (!failure.isEmpty()) {
        lbl_deposit_note->setText(QStringLiteral("조회하지 못했습니다: ") + failure);
        lbl_deposit_note->show();
    }
    // Reached on every path except a stale reply, which returns early.
    depositRunning_ = false;
    btn_search2->setEnabled(true);
    emit depositSearchEnded();
}

// --- exports --------------------------------------------------------------------------

void DeliveryHistoryDialog::btn_excel1Click() {
    exportList(true);
}

void DeliveryHistoryDialog::btn_excel2Click() {
    exportList(false);
}

void DeliveryHistoryDialog::exportList(bool completedPage) {
    const ExportPage page = completedPage ? ExportPage::Completed : ExportPage::Deposit;
    // The export uses the dates in the tab's edits, not the range of the results on screen.
    const QDate first = completedPage ? dtp_start1->date() : dtp_start2->date();
    const QDate last = completedPage ? dtp_end1->date() : dtp_end2->date();
    QString fileType;
    const QString chosen =
        files_.chooseSaveFile(this, QStringLiteral("엑셀 자료 변환"), DefaultExportName(workFolder_, page, first, last),
                              ExportFileFilter(), &fileType);
    // A cancelled or blank choice exports nothing.
    if (chosen.trimmed().isEmpty())
        return;
    const ExportTarget target = ExportTargetFor(chosen, fileType);

    // The columns on screen, in their order.
    QTableView *view = completedPage ? grd_deliverymaster : grd_callmoney_sub;
    QList<int> columns;
    // The columns are walked in visual order and each is mapped to its logical index. A column the
    // user has dragged to the front is therefore written first, and hidden columns are skipped.
    for (int visual = 0; visual < view->model()->columnCount(); ++visual) {
        const int c = view->horizontalHeader()->logicalIndex(visual);
        if (!view->isColumnHidden(c))
            columns << c;
    }
    // The completed list is exported through the view's model, which is the proxy, so the rows
    // come out in their current sorted order.
    const QString error = WriteExport(target, page, ExportedList(page, *view->model(), columns));
    if (!error.isEmpty()) {
        messagebox::Error(QStringLiteral("자료변환"),
                          QStringLiteral("파일을 저장하지 못했습니다.\n%1\n%2").arg(target.path, error), this);
        return;
    }
    messagebox::Info(QStringLiteral("자료변환"), QStringLiteral("변환이 완료되었습니다."), this);
}
