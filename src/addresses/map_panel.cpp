/*
 * Builds the map panel: a row of buttons above the view's widget, with each button sending a
 * statement to the page through run. The store's KATEC texts are saved by setStorePosition and
 * converted to degrees only when the panel marks or centres the store, and that result is what a
 * resize re-centres on. A view must be set before anything is run, because run does nothing
 * without one. btn_maptoaddrClick runs across awaits, guarded by centreRunning_ and a QPointer to
 * the panel.
 */
#include "addresses/map_panel.h"

#include "addresses/address_target.h"
#include "addresses/geo_conv.h"
#include "ui_common/controls.h"
#include "ui_common/message_box.h"

#include <QHBoxLayout>
#include <QLoggingCategory>
#include <QPushButton>
#include <QVBoxLayout>

// The category used for this panel's debug messages.
Q_LOGGING_CATEGORY(lcMapPanel, "quenbypc.map")

MapPanel::MapPanel(QWidget *parent)
    : QWidget(parent), tm128ToGeo_(std::make_unique<GeoConverter>(GeoConverter::Tm128ToGeo())) {
    setObjectName(QStringLiteral("pnl_map_view"));
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(2);
    auto *row = new QHBoxLayout;
    row->setSpacing(2);
    // The captions are the page's own: "-" steps out, "+" steps in.
    btn_zoomin = MakeButton(this, "btn_zoomin", QStringLiteral("-"), QStringLiteral("지도 축소"));
    btn_zoomout = MakeButton(this, "btn_zoomout", QStringLiteral("+"), QStringLiteral("지도 확대"));
    btn_maptoaddr = MakeButton(this, "btn_maptoaddr", QStringLiteral(" 지도중심  주소입력"),
                               QStringLiteral("지도중심 주소입력"));
    // Both zoom buttons are 28 pixels wide.
    for (QPushButton *b : {btn_zoomin, btn_zoomout})
        b->setFixedWidth(28);
    // NoFocus leaves keyboard focus where it was when a button is clicked.
    for (QPushButton *b : {btn_zoomin, btn_zoomout, btn_maptoaddr})
        b->setFocusPolicy(Qt::NoFocus);
    row->addWidget(btn_zoomin);
    row->addWidget(btn_zoomout);
    row->addStretch(1);
    row->addWidget(btn_maptoaddr);
    layout_->addLayout(row);
    connect(btn_zoomin, &QPushButton::clicked, this, &MapPanel::btn_zoominClick);
    connect(btn_zoomout, &QPushButton::clicked, this, &MapPanel::btn_zoomoutClick);
    // QCoro::connect starts the task with an empty continuation, so the click handler returns at
    // once and the result is dropped.
    connect(btn_maptoaddr, &QPushButton::clicked, this, [this] { QCoro::connect(btn_maptoaddrClick(), this, [] {}); });
}

// Defined here, where GeoConverter is a complete type, so the unique_ptr can delete it.
MapPanel::~MapPanel() = default;

void MapPanel::setView(std::unique_ptr<MapView> view) {
    view_ = std::move(view);
    // The view's widget is reparented to the panel and takes all the spare height (stretch 1); a
    // null view or widget adds nothing.
    if (QWidget *w = view_ ? view_->widget() : nullptr) {
        w->setParent(this);
        layout_->addWidget(w, 1);
    }
}

// Only stores the texts; the conversion waits until the map is marked or centred.
void MapPanel::setStorePosition(const QString &x, const QString &y) {
    storeX_ = x;
    storeY_ = y;
}

void MapPanel::convertStorePosition() {
    // Replaced on every call, so a failed conversion clears the old point and resizes stop
    // re-centring.
    storePoint_ = map::MapPointOf(*tm128ToGeo_, storeX_, storeY_);
    if (!storePoint_)
        qCDebug(lcMapPanel) << "store position not convertible for the map";
}

void MapPanel::run(const QString &statement) {
    if (view_)
        view_->run(statement);
}

void MapPanel::ShowMapPanel(bool load) {
    // Loading needs a load request, the option on and a view; the height is requested in every
    // case.
    if (load && mapEnabled_ && view_)
        view_->load(pageUrl_);
    emit heightRequested(mapEnabled_ ? map::kMapPanelHeight : 0);
}

void MapPanel::MarkStoreAndCentre() {
    if (!mapEnabled_)
        return;
    convertStorePosition();
    if (!storePoint_)
        return;
    // The marker is added first, then the map is centred.
    run(map::AddMarkerStatement(*storePoint_, map::MarkerKind::Store));
    run(map::CenterHouseStatement(*storePoint_));
}

void MapPanel::MarkStore() {
    if (!mapEnabled_) {
        ShowMapPanel(false);
        return;
    }
    ShowMapPanel(true);
    // Right after the navigation: a page that has not loaded yet ignores it.
    convertStorePosition();
    if (storePoint_)
        run(map::AddMarkerStatement(*storePoint_, map::MarkerKind::Store));
}

void MapPanel::markCustomer(const QString &x, const QString &y) {
    if (!mapEnabled_)
        return;
    // The customer's point is not kept, so each call adds another marker.
    if (const std::optional<map::MapPoint> point = map::MapPointOf(*tm128ToGeo_, x, y))
        run(map::AddMarkerStatement(*point, map::MarkerKind::Customer));
}

void MapPanel::btn_zoominClick() { run(map::kZoomInStatement); }

void MapPanel::btn_zoomoutClick() { run(map::kZoomOutStatement); }

void MapPanel::pnl_mapResize() {
    if (!mapEnabled_ || !storePoint_)
        return;
    run(map::CenterHouseStatement(*storePoint_));
}

void MapPanel::resizeEvent(QResizeEvent *event) {
    // The base handler runs first, then the map is re-centred.
    QWidget::resizeEvent(event);
    pnl_mapResize();
}

QCoro::Task<> MapPanel::btn_maptoaddrClick() {
    // One at a time; and a form that takes no input (a submission on its way) is left alone.
    if (!view_ || !target_ || centreRunning_ || target_->submissionRunning())
        co_return;
    // The panel can be destroyed while awaiting, so members are touched only after checking self.
    QPointer<MapPanel> self(this);
    centreRunning_ = true;
    btn_maptoaddr->setEnabled(false);
    const QString title = co_await view_->runAndReadTitle(map::kCoordsToAddrStatement);
    if (!self)
        co_return;
    centreRunning_ = false;
    btn_maptoaddr->setEnabled(true);
    // target_ is read again, because it may have been unset during the await.
    AddressTarget *target = target_;
    if (!target)
        co_return;

    // The form's address is cleared first, whatever the page said.
    for (OrderField f : {OrderField::Addr1, OrderField::Addr2, OrderField::Addr3})
        target->setFieldText(f, QString());
    target->resetFeeAndPosition();
    target->rebuildArrivalTimes();

    // When the title cannot be read, the cleared fields stay empty.
    const std::optional<map::CentreAddress> address = map::ReadCentreAddress(title);
    if (!address) {
        messagebox::Info(map::kCentreAddressCaption, map::kMoveMapFirstText);
        co_return;
    }
    target->setFieldText(OrderField::Addr1, address->area);
    target->setFieldText(OrderField::Addr2, address->lot);
    target->setGeocodedAddress(address->area, address->lot);
    target->setFieldText(OrderField::RoadName, address->roadName);
    target->setFieldText(OrderField::RoadNo, address->buildingNo);
    target->setFieldText(OrderField::SearchJuso1, address->roadSearch);
    target->focusField(OrderField::Addr3, false);

    // mapEnabled_ is read after the await, so an option change made meanwhile decides whether the
    // customer is marked at the centre, whose point is cut to 5 decimals.
    co_await target->checkAddressWithoutAlert();
    if (!self)
        co_return;
    if (mapEnabled_)
        run(map::AddMarkerStatement(address->point, map::MarkerKind::Customer));
}
