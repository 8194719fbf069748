/*
 * Builds the road-name search panel and links it to the order form through an AddressTarget. A
 * search starts from one of three handlers (the order form's keyword, the panel's own box, the lot
 * fields) and runs SearchRoadAddress as a coroutine that fills grid_juso with RoadAddressClient
 * results. ApplyRoadAddress turns the current row into form fields via RoadAddressToApply. busy_
 * keeps a second search from starting while one awaits the service, and target_ is told through
 * setRoadSearchBusy.
 */
#include "addresses/road_search_panel.h"

#include "addresses/address_target.h"
#include "addresses/road_address.h"
#include "addresses/road_search.h"
#include "core/region_names.h"
#include "core/logs.h"
#include "ui_common/message_box.h"
#include "core/settings_rows.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <exception>

namespace {

// One header per result field, in field order, so the road and lot forms each repeat province
// through number.
const QStringList &Headers() {
    static const QStringList h{
        QStringLiteral("도로명주소"), QStringLiteral("지번주소"), QStringLiteral("우편번호"),
        QStringLiteral("권역"), QStringLiteral("시/구/군"), QStringLiteral("읍/면/동"),
        QStringLiteral("리"), QStringLiteral("건물번호"), QStringLiteral("권역"),
        QStringLiteral("시/구/군"), QStringLiteral("읍/면/동"), QStringLiteral("리"),
        QStringLiteral("번지"), QStringLiteral("세부주소")};
    return h;
}

} // namespace

RoadSearchPanel::RoadSearchPanel(Config config, QWidget *parent)
    : QWidget(parent), client_(new RoadAddressClient(std::move(config), this)), host_(this) {
    buildUi();
}

RoadSearchPanel::~RoadSearchPanel() = default;

void RoadSearchPanel::buildUi() {
    sido_ = new QComboBox(this);
    sido_->setObjectName(QStringLiteral("cbx_search_sido2"));
    sido_->addItems(RegionShortNames());
    sido_->setAccessibleName(QStringLiteral("권역"));
    search2_ = new QLineEdit(this);
    search2_->setObjectName(QStringLiteral("edt_search_juso2"));
    search2_->setPlaceholderText(QStringLiteral("도로명주소, 건물명으로 조회"));
    search2_->setAccessibleName(QStringLiteral("도로명주소, 건물명 검색"));
    connect(search2_, &QLineEdit::returnPressed, this, &RoadSearchPanel::btn_search_juso2Click);
    searchButton_ = new QPushButton(QStringLiteral("찾기"), this);
    searchButton_->setObjectName(QStringLiteral("btn_search_juso2"));
    searchButton_->setAccessibleName(QStringLiteral("도로명 주소 찾기"));
    connect(searchButton_, &QPushButton::clicked, this, &RoadSearchPanel::btn_search_juso2Click);
    auto *save = new QPushButton(QStringLiteral("입 력"), this);
    save->setObjectName(QStringLiteral("btn_juso_save1"));
    save->setAccessibleName(QStringLiteral("주소 입력"));
    connect(save, &QPushButton::clicked, this, &RoadSearchPanel::ApplyRoadAddress);
    auto *cancel = new QPushButton(QStringLiteral("취 소"), this);
    cancel->setObjectName(QStringLiteral("btn_juso_cancel1"));
    cancel->setAccessibleName(QStringLiteral("주소 찾기 취소"));
    connect(cancel, &QPushButton::clicked, this, &RoadSearchPanel::btn_juso_cancel1Click);

    // Starts with one empty row. Only columns 0 and 1 stay visible, and the hidden cells keep the
    // fields ApplyRoadAddress reads back.
    grid_ = new QTableWidget(1, kRoadResultFields, this);
    grid_->setObjectName(QStringLiteral("grid_juso"));
    grid_->setAccessibleName(QStringLiteral("도로명 주소 찾기 결과"));
    grid_->setHorizontalHeaderLabels(Headers());
    grid_->verticalHeader()->hide();
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int c = 0; c < kRoadResultFields; ++c) {
        grid_->setColumnWidth(c, 380);
        grid_->setColumnHidden(c, c > 1);
    }
    // A double-click makes the clicked row current, so the row applied is the one clicked.
    connect(grid_, &QTableWidget::cellDoubleClicked, this, [this](int, int) { ApplyRoadAddress(); });

    auto *top = new QHBoxLayout;
    top->addWidget(sido_);
    top->addWidget(search2_, 1);
    top->addWidget(searchButton_);
    top->addWidget(save);
    top->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addLayout(top);
    layout->addWidget(grid_, 1);
}

void RoadSearchPanel::setStoreScope(const QString &province, const QString &district, bool preset) {
    province_ = province;
    district_ = district;
    preset_ = preset;
}

void RoadSearchPanel::setSearchText(const QString &text) { search2_->setText(text); }

QString RoadSearchPanel::searchText() const { return search2_->text(); }

bool RoadSearchPanel::ReadPresetOption(const QSqlDatabase &db) {
    const auto row = ReadSetupRow(db, QStringLiteral("myinfo"), QStringLiteral("mainform"));
    // The option is on only when the setup row exists and its value 5 reads "1" after trimming.
    return row && row->value(5).trimmed() == QLatin1String("1");
}

void RoadSearchPanel::showPanel() {
    if (host_) {
        host_->show();
        host_->raise();
    }
    search2_->setFocus();
}

void RoadSearchPanel::hidePanel() {
    if (host_)
        host_->hide();
}

void RoadSearchPanel::startSearch(const QString &province, const QString &keyword) {
    // The task is started without awaiting it; the empty callback only lets QCoro::connect run it
    // to its end.
    if (busy_)
        return;
    QCoro::connect(SearchRoadAddress(province, keyword), this, [] {});
}

QCoro::Task<> RoadSearchPanel::SearchRoadAddress(QString province, QString keyword) {
    if (busy_)
        co_return;
    // The panel may be destroyed while the request is awaited, and the pointer tells the code
    // after co_await not to touch it.
    QPointer<RoadSearchPanel> self(this);
    busy_ = true;
    searchButton_->setEnabled(false);
    if (target_)
        target_->setRoadSearchBusy(true);
    // Old results are cleared before waiting, so pressing enter meanwhile reads empty cells and
    // RoadAddressToApply gives nothing.
    grid_->clearContents();
    grid_->setRowCount(1);

    const QStringList results = co_await client_->QueryRoadAddress(province, keyword);
    if (!self)
        co_return;
    busy_ = false;
    searchButton_->setEnabled(true);
    if (target_)
        target_->setRoadSearchBusy(false);

    // One row is kept even for zero results, left empty.
    grid_->setRowCount(std::max<int>(1, static_cast<int>(results.size())));
    for (int i = 0; i < results.size(); ++i) {
        const QStringList fields = RoadResultFields(results[i]);
        for (int k = 0; k < kRoadResultFields; ++k)
            grid_->setItem(i, k, new QTableWidgetItem(fields[k]));
    }
    // Row 0 is made current so a single result is applied at once; with zero or several results
    // the panel is shown instead.
    grid_->setCurrentCell(0, 0);
    if (results.size() == 1)
        ApplyRoadAddress();
    else
        showPanel();
    // Emitted after the result is applied or the panel shown, so listeners see the final form
    // state.
    emit searchFinished(static_cast<int>(results.size()));
}

void RoadSearchPanel::btn_new_searchClick() {
    RunGuarded("btn_new_searchClick: ", [&] {
        if (!target_ || busy_)
            return;
        const QString keyword =
            OrderFormKeyword(target_->fieldText(OrderField::SearchJuso1), province_, district_, preset_);
        // The length check counts the district prefix: with the preset on, district "D" and typed
        // "x", the keyword "D x" has three characters and passes.
        if (keyword.size() <= 1) {
            messagebox::Info(QStringLiteral("명칭으로 찾기"), QStringLiteral("도로명 또는 건물명을 입력하세요."));
            target_->focusField(OrderField::SearchJuso1, false);
            return;
        }
        // The province is selected only when the combo lists it, but the search uses province_
        // whatever the combo shows.
        const int at = sido_->findText(province_);
        if (at >= 0)
            sido_->setCurrentIndex(at);
        search2_->setText(keyword);
        startSearch(province_, keyword);
    });
}

void RoadSearchPanel::btn_search_juso2Click() {
    // RoadSearchQuery decides whether a request goes, so a short province or an empty box sends
    // nothing.
    RunGuarded("btn_search_juso2Click: ",
            [&] { startSearch(sido_->currentText().trimmed(), search2_->text().trimmed()); });
}

void RoadSearchPanel::btn_jibun_searchClick() {
    RunGuarded("btn_jibun_searchClick: ", [&] {
        if (!target_)
            return;
        const QString addr1 = target_->fieldText(OrderField::Addr1).trimmed();
        const QString addr2 = target_->fieldText(OrderField::Addr2).trimmed();
        // The lot search passes the area address as the province and the lot as the keyword, so
        // the query is "addr1 addr2".
        if (!addr1.isEmpty() && !addr2.isEmpty())
            startSearch(addr1, addr2);
    });
}

void RoadSearchPanel::btn_juso_cancel1Click() { hidePanel(); }

// A missing cell reads as empty, and RoadAddressToApply then refuses the row. The fields are
// written first, then the panel hides, and the arrival times and address check run on the new
// values.
void RoadSearchPanel::ApplyRoadAddress() {
    RunGuarded("ApplyRoadAddress: ", [&] {
        const int row = grid_->currentRow();
        // A locked order form (a request on its way) takes no address.
        if (!target_ || row < 0 || target_->submissionRunning())
            return;
        QStringList fields;
        for (int k = 0; k < kRoadResultFields; ++k) {
            const QTableWidgetItem *item = grid_->item(row, k);
            fields << (item ? item->text().trimmed() : QString());
        }
        const auto fill = RoadAddressToApply(fields);
        if (!fill)
            return;
        target_->setFieldText(OrderField::Addr1, fill->addr1);
        target_->setFieldText(OrderField::Addr2, fill->addr2);
        target_->setFieldText(OrderField::Addr3, fill->addr3);
        target_->setFieldText(OrderField::RoadName, fill->roadName);
        target_->setFieldText(OrderField::RoadNo, fill->roadNo);
        target_->setFieldText(OrderField::SearchJuso1, fill->searchText);
        target_->focusField(OrderField::Addr3, true);
        hidePanel();
        target_->rebuildArrivalTimes();
        target_->checkAddressOrAlert();
    });
}
