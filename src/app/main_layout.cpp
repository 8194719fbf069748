#include "app/main_layout.h"

#include "app/deposit_balance_label.h"
#include "core/paths.h"
#include "messaging/delivery_labels.h"
#include "orders/delivery_list_panel.h"

#include <QDir>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A titled region that a subsystem's panel fills. A region shown without its title (its
// panel shows what it is) still carries the title as its name for screen readers.
QGroupBox *MakeRegion(QWidget *parent, const char *name, const QString &title, bool titled = true) {
    auto *box = new QGroupBox(titled ? title : QString(), parent);
    box->setObjectName(QLatin1String(name));
    box->setAccessibleName(title);
    // Narrow margins: on a low screen every pixel of height goes to the panels.
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(3, 2, 3, 3);
    layout->setSpacing(2);
    return box;
}

// The splitter positions live in an ini file of their own in the working folder.
QString LayoutFile() {
    return QDir(Paths::WorkDir()).filePath(QStringLiteral("quenbypc_layout.ini"));
}
const QString kListSplitKey = QStringLiteral("mainform/list_split");
const QString kOrderSplitKey = QStringLiteral("mainform/order_split");
const QString kMapHeightKey = QStringLiteral("mainform/map_height");

// How many request rows the list shows at least when no position has been saved.
constexpr int kDefaultListRows = 8;

} // namespace

MainLayout::MainLayout(QMainWindow &window) : QObject(&window), window_(window) {
    auto *central = new QWidget(&window);
    central->setObjectName(QStringLiteral("pnl_main"));
    auto *outer = new QVBoxLayout(central);
    outer->setContentsMargins(2, 2, 2, 0);
    outer->setSpacing(0);

    // The store's work windows, in a row above the list.
    tools_ = new QWidget(central);
    tools_->setObjectName(QStringLiteral("pnl_work_tools"));
    tools_->setAccessibleName(QStringLiteral("업무"));
    toolsRow_ = new QHBoxLayout(tools_);
    toolsRow_->setContentsMargins(0, 0, 0, 2);
    toolsRow_->setSpacing(2);
    outer->addWidget(tools_);

    // The list above and the order area below share the height through a splitter, so a
    // store on a low screen can give the list more rows (or the order area more room).
    listSplit_ = new QSplitter(Qt::Vertical, central);
    listSplit_->setObjectName(QStringLiteral("Splitter1"));
    listSplit_->setAccessibleName(QStringLiteral("배달요청 목록과 입력 나누기"));
    listSplit_->setChildrenCollapsible(false);
    // The list shows its caption beside its rows; the order entry is recognised by its
    // fields and its send button. Neither takes a title row of height.
    listRegion_ = MakeRegion(listSplit_, "pnl_delivery_list", QStringLiteral("배달요청 목록"), false);
    listSplit_->addWidget(listRegion_);

    // The order area: the order entry, the address book and the call list with the map
    // side by side, their widths shared through a splitter. The order entry and the
    // address book scroll inside their regions when the window is smaller than they are,
    // so no control of theirs is ever cut off.
    orderSplit_ = new QSplitter(Qt::Horizontal, listSplit_);
    orderSplit_->setObjectName(QStringLiteral("pnl_order_area"));
    orderSplit_->setAccessibleName(QStringLiteral("입력 영역 나누기"));
    orderSplit_->setChildrenCollapsible(false);
    auto makeScroller = [this](const char *name, const QString &accessibleName) {
        auto *scroll = new QScrollArea(orderSplit_);
        scroll->setObjectName(QLatin1String(name));
        scroll->setAccessibleName(accessibleName);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        return scroll;
    };
    QScrollArea *orderScroll = makeScroller("scr_order", QStringLiteral("배달요청 입력 영역"));
    orderColumn_ = new QWidget(orderScroll);
    orderColumn_->setObjectName(QStringLiteral("pnl_order_column"));
    orderAreaLayout_ = new QVBoxLayout(orderColumn_);
    orderAreaLayout_->setContentsMargins(0, 0, 0, 0);
    orderAreaLayout_->setSpacing(2);
    infoRegion_ = MakeRegion(orderColumn_, "pnl_main_info1", QStringLiteral("전화 / 금액"));
    orderAreaLayout_->addWidget(infoRegion_);
    orderRegion_ = MakeRegion(orderColumn_, "pnl_order", QStringLiteral("배달요청 입력"), false);
    orderAreaLayout_->addWidget(orderRegion_, 1);
    orderScroll->setWidget(orderColumn_);
    // The order entry grows after login (options shown for the store): the split follows.
    orderColumn_->installEventFilter(this);
    orderSplit_->addWidget(orderScroll);

    QScrollArea *addressScroll = makeScroller("scr_address", QStringLiteral("주소록 영역"));
    addressRegion_ = MakeRegion(addressScroll, "pnl_address", QStringLiteral("주소록"));
    addressScroll->setWidget(addressRegion_);
    orderSplit_->addWidget(addressScroll);

    // The call list above the map; the map takes no room while the map option is off,
    // and the store can drag it taller.
    sideSplit_ = new QSplitter(Qt::Vertical, orderSplit_);
    sideSplit_->setObjectName(QStringLiteral("pnl_side"));
    sideSplit_->setAccessibleName(QStringLiteral("전화 수신과 지도 나누기"));
    sideSplit_->setChildrenCollapsible(false);
    callRegion_ = MakeRegion(sideSplit_, "pnl_calllist", QStringLiteral("전화 수신"));
    sideSplit_->addWidget(callRegion_);
    mapRegion_ = MakeRegion(sideSplit_, "pnl_map", QStringLiteral("지도"), false);
    sideSplit_->addWidget(mapRegion_);
    sideSplit_->setStretchFactor(0, 1);
    sideSplit_->setStretchFactor(1, 0);
    mapRegion_->hide();
    orderSplit_->addWidget(sideSplit_);
    orderSplit_->setStretchFactor(0, 2);
    orderSplit_->setStretchFactor(1, 3);
    orderSplit_->setStretchFactor(2, 2);
    listSplit_->addWidget(orderSplit_);
    // A taller window gives its extra height to the list.
    listSplit_->setStretchFactor(0, 1);
    listSplit_->setStretchFactor(1, 0);
    outer->addWidget(listSplit_, 1);

    // The chosen splitter positions are written shortly after a move (a drag moves the
    // handle many times) and when the window closes.
    saveTimer_ = new QTimer(&window);
    saveTimer_->setObjectName(QStringLiteral("SplitSaveTimer"));
    saveTimer_->setInterval(500);
    saveTimer_->setSingleShot(true);
    connect(saveTimer_, &QTimer::timeout, this, &MainLayout::save);
    for (QSplitter *split : {listSplit_, orderSplit_})
        connect(split, &QSplitter::splitterMoved, this, [this] {
            // From now on the positions are the store's own.
            autoSplit_ = false;
            saveTimer_->start();
        });
    // The map's height the store drags is kept on its own: it applies whenever the map
    // is shown, whatever the other positions are.
    connect(sideSplit_, &QSplitter::splitterMoved, this, [this] {
        if (!mapRegion_->isVisible())
            return;
        mapHeight_ = sideSplit_->sizes().value(1, mapHeight_);
        mapHeightChosen_ = true;
        saveTimer_->start();
    });

    window.setCentralWidget(central);

    // Floating panels over the window, hidden until used.
    messageRegion_ = MakeRegion(central, "pnl_message", QStringLiteral("메세지"));
    messageRegion_->setAutoFillBackground(true);
    messageRegion_->hide();
    roadSearchRegion_ = MakeRegion(central, "pnl_juso", QStringLiteral("도로명 주소 찾기"));
    roadSearchRegion_->setAutoFillBackground(true);
    roadSearchRegion_->hide();

    buildStatusBar();
}

void MainLayout::buildStatusBar() {
    QMainWindow *window = &window_;
    // The delivery notice, the delay state and the deposit sit at the right of the status
    // bar, which keeps the window's height for the list and the order area.
    deliveryStatus_ = new QLabel(window);
    deliveryStatus_->setObjectName(QStringLiteral("lbl_delivery_status"));
    deliveryStatus_->setTextFormat(Qt::PlainText); // the dispatch server's counts
    deliveryStatus_->setAccessibleDescription(QStringLiteral("배달 알림"));
    // A long notice is shortened on a narrow window rather than widening it.
    deliveryStatus_->setMinimumWidth(60);
    // The state is written in white (red when late): it sits on a dark plate to be read.
    auto *statePlate = new QFrame(window);
    statePlate->setObjectName(QStringLiteral("pnl_delivery_state"));
    statePlate->setStyleSheet(QStringLiteral("QFrame#pnl_delivery_state { background: #1f2933; border-radius: 2px; }"));
    auto *plateLayout = new QHBoxLayout(statePlate);
    plateLayout->setContentsMargins(6, 0, 6, 0);
    deliveryState_ = new DeliveryStateLabel(statePlate);
    plateLayout->addWidget(deliveryState_);
    deliveryState_->setObjectName(QStringLiteral("lbl_delivery_state"));
    deliveryState_->setAccessibleDescription(QStringLiteral("배달 지연 상태"));
    deliveryState_->setDelay(QStringLiteral("0"));
    // The caption and the amount both ask for the balance.
    deposit_ = new DepositBalanceLabel(window);

    statusPanel1_ = new QLabel(window);
    statusPanel1_->setObjectName(QStringLiteral("StatusBar1_panel1"));
    statusPanel1_->setAccessibleDescription(QStringLiteral("배달대행 연락처"));
    statusPanel2_ = new QLabel(window);
    statusPanel2_->setObjectName(QStringLiteral("StatusBar1_panel2"));
    statusPanel2_->setAccessibleDescription(QStringLiteral("배달 연결 상태"));
    statusPanel3_ = new QLabel(window);
    statusPanel3_->setObjectName(QStringLiteral("StatusBar1_panel3"));
    statusPanel3_->setAccessibleDescription(QStringLiteral("예치금 입금 계좌"));
    // The display labels are read by their text; what each shows is their description.
    // Panels 1 and 3 are the program's markup around the agency's escaped texts; panel 2 is
    // the program's own text.
    statusPanel2_->setTextFormat(Qt::PlainText);
    for (QLabel *l : {statusPanel1_, statusPanel3_})
        l->setTextFormat(Qt::RichText);
    for (QLabel *l : {statusPanel1_, statusPanel2_, statusPanel3_}) {
        // The agency's texts are long; on a narrow window a panel is shortened instead of
        // pushing the window wider than the screen.
        l->setMinimumWidth(60);
    }
    QStatusBar *bar = window_.statusBar();
    bar->setObjectName(QStringLiteral("StatusBar1"));
    bar->setAccessibleName(QStringLiteral("상태 표시줄"));
    // Each panel gets the width of its text where there is room; the bank line and the
    // notice share what is left.
    bar->addWidget(statusPanel1_);
    bar->addWidget(statusPanel2_);
    bar->addWidget(statusPanel3_, 1);
    bar->addPermanentWidget(deliveryStatus_, 1);
    bar->addPermanentWidget(statePlate);
    bar->addPermanentWidget(deposit_);
}

bool MainLayout::eventFilter(QObject *watched, QEvent *event) {
    if (watched == orderColumn_ && event->type() == QEvent::LayoutRequest && shown_ && autoSplit_ && !splitPending_) {
        splitPending_ = true;
        QTimer::singleShot(0, this, [this] {
            splitPending_ = false;
            if (autoSplit_)
                applyDefaultSplit();
        });
    }
    return QObject::eventFilter(watched, event);
}

void MainLayout::placeFloatingPanels() {
    const int top = window_.height() >= 768 || !shown_ ? 80 : 0;
    messageRegion_->setGeometry(45, top, qMax(0, window_.width() - 110), 580);
    roadSearchRegion_->setGeometry(12, 249, 800, 200);
}

void MainLayout::placeInfoPanel(bool atBottom) {
    orderAreaLayout_->removeWidget(infoRegion_);
    if (atBottom)
        orderAreaLayout_->addWidget(infoRegion_);
    else
        orderAreaLayout_->insertWidget(0, infoRegion_);
}

void MainLayout::setMapHeight(int height) {
    if (height <= 0) {
        mapRegion_->hide();
        return;
    }
    mapRegion_->show();
    const int total = sideSplit_->height() - sideSplit_->handleWidth();
    const int wanted = mapHeightChosen_ ? mapHeight_ : height;
    const int map = qBound(0, wanted, qMax(0, total - callRegion_->minimumSizeHint().height()));
    sideSplit_->setSizes({qMax(0, total - map), map});
}

void MainLayout::restore() {
    // The phone-and-amount region takes no room while no panel fills it.
    infoRegion_->setVisible(infoRegion_->layout()->count() > 0);
    const QSettings file(LayoutFile(), QSettings::IniFormat);
    const bool listRestored = listSplit_->restoreState(file.value(kListSplitKey).toByteArray());
    const bool orderRestored = orderSplit_->restoreState(file.value(kOrderSplitKey).toByteArray());
    autoSplit_ = !listRestored || !orderRestored;
    const int mapHeight = file.value(kMapHeightKey).toInt();
    if (mapHeight > 0) {
        mapHeight_ = mapHeight;
        mapHeightChosen_ = true;
    }
    if (autoSplit_)
        applyDefaultSplit();
    // restoreState brings back the children's collapsibility too.
    listSplit_->setChildrenCollapsible(false);
    orderSplit_->setChildrenCollapsible(false);
    shown_ = true;
}

void MainLayout::save() {
    // Only positions the store chose are kept; the default follows the window's size.
    if (!shown_ || (autoSplit_ && !mapHeightChosen_))
        return;
    if (!Paths::EnsureDir(Paths::WorkDir()))
        return;
    QSettings file(LayoutFile(), QSettings::IniFormat);
    if (!autoSplit_) {
        file.setValue(kListSplitKey, listSplit_->saveState());
        file.setValue(kOrderSplitKey, orderSplit_->saveState());
    }
    if (mapHeightChosen_)
        file.setValue(kMapHeightKey, mapHeight_);
    file.sync();
}

void MainLayout::flush() {
    saveTimer_->stop();
    save();
}

void MainLayout::windowResized() {
    placeFloatingPanels();
    if (shown_ && autoSplit_)
        applyDefaultSplit();
}

void MainLayout::applyDefaultSplit() {
    // The list first gets the height of its header, its detail button and the first
    // rows; the order area gets what it asks for from the rest, and any height left
    // over goes back to the list.
    window_.centralWidget()->layout()->activate();
    const int total = listSplit_->height() - listSplit_->handleWidth();
    int listWanted = listRegion_->sizeHint().height();
    // The region holds the list panel once the program's services have placed it there.
    const auto *panel = listRegion_->findChild<DeliveryListPanel *>(QString(), Qt::FindDirectChildrenOnly);
    if (const QTableView *grid = panel ? panel->grid() : nullptr) {
        const int rowHeight = grid->verticalHeader()->defaultSectionSize();
        const int listChrome = listRegion_->sizeHint().height() - grid->sizeHint().height() +
                               grid->horizontalHeader()->sizeHint().height() + 2 * grid->frameWidth();
        listWanted = listChrome + kDefaultListRows * rowHeight + 2;
    }
    int orderWanted = 0;
    for (int i = 0; i < orderSplit_->count(); ++i) {
        QWidget *child = orderSplit_->widget(i);
        auto *scroll = qobject_cast<QScrollArea *>(child);
        const QWidget *measured = scroll && scroll->widget() ? scroll->widget() : child;
        orderWanted = qMax(orderWanted, measured->sizeHint().height());
    }
    const int order = qMax(orderSplit_->minimumSizeHint().height(), qMin(orderWanted, total - listWanted));
    listSplit_->setSizes({qMax(0, total - order), order});

    // Widths: the order entry as wide as it asks (its scroll bar when the window is
    // narrower), the call list and map a fixed share, the address book the rest.
    const int width = orderSplit_->width() - 2 * orderSplit_->handleWidth();
    auto *orderScroll = qobject_cast<QScrollArea *>(orderSplit_->widget(0));
    const int orderEntryWanted =
        orderScroll->widget()->sizeHint().width() + orderScroll->verticalScrollBar()->sizeHint().width();
    const int sideWidth = width / 5;
    const int entryWidth = qMin(orderEntryWanted, width * 2 / 5);
    orderSplit_->setSizes({entryWidth, qMax(0, width - entryWidth - sideWidth), sideWidth});
}
