#include "app/start_sequence.h"

#include "orders/pending_dispatches.h"
#include "addresses/address_book_panel.h"
#include "addresses/address_requests.h"
#include "addresses/geocoding.h"
#include "addresses/map_panel.h"
#include "addresses/road_search_panel.h"
#include "app/login_dialog.h"
#include "app/main_layout.h"
#include "app/main_services.h"
#include "app/minute_clock.h"
#include "core/config.h"
#include "core/local_tables.h"
#include "core/logs.h"
#include "messaging/message_panel.h"
#include "orders/delivery_detail_dialog.h"
#include "orders/delivery_list_panel.h"
#include "orders/order_entry_panel.h"
#include "orders/order_submission.h"

#include <QLabel>
#include <QPointer>
#include <QRegularExpression>

namespace {

// The status panels keep the agency's markup, whose font size is in points and whose
// colours are named as the original status bar names them; Qt's rich text reads size as
// a 1-7 scale, so the markup is translated for display.
QString StatusDisplayMarkup(const QString &markup) {
    QString html = markup;
    html.replace(QRegularExpression(QStringLiteral("size=\\\"(\\d+)\\\"")),
                 QStringLiteral("style=\"font-size:\\1pt\""));
    html.replace(QStringLiteral("\"clBlue\""), QStringLiteral("\"#0000ff\""));
    html.replace(QStringLiteral("\"clRed\""), QStringLiteral("\"#ff0000\""));
    return html;
}

} // namespace

StartSequence::StartSequence(AppContext &ctx, StoreSession &session, MainSettings &settings, MainLayout &layout,
                             MainServices &services, MinuteClock &minuteClock, QObject *parent)
    : QObject(parent), ctx_(ctx), session_(session), settings_(settings), layout_(layout), services_(services),
      minuteClock_(minuteClock) {}

QList<StartSequence::Step> StartSequence::steps() const {
    return {
        {QStringLiteral("security log"), &StartSequence::securityLog},
        {QStringLiteral("upgrade tables"), &StartSequence::upgradeTables},
        {QStringLiteral("main settings"), &StartSequence::mainSettings},
        {QStringLiteral("map panel"), &StartSequence::mapPanel},
        {QStringLiteral("address book"), &StartSequence::addressBook},
        {QStringLiteral("dispatch connect"), &StartSequence::dispatchConnect},
        {QStringLiteral("store position"), &StartSequence::storePosition},
        {QStringLiteral("center info"), &StartSequence::centerInfo},
        {QStringLiteral("order entry"), &StartSequence::orderEntry},
        {QStringLiteral("keep-alive started"), &StartSequence::keepAlive},
        {QStringLiteral("map store marked"), &StartSequence::markStore},
    };
}

QStringList StartSequence::stepNames() const {
    QStringList names;
    for (const Step &step : steps())
        names << step.name;
    return names;
}

QCoro::Task<> StartSequence::run(QString localip) {
    QPointer<StartSequence> self(this);
    localip_ = std::move(localip);
    for (const Step &step : steps()) {
        co_await (this->*step.run)();
        if (!self)
            co_return;
        emit stepDone(step.name);
    }
    emit finished();
}

QCoro::Task<> StartSequence::securityLog() {
    WriteSecurityLog(QStringLiteral("프로그램 실행"), session_.identity.storeid, localip_);
    services_.dispatchHandler().resetForLogin();
    minuteClock_.start();
    emit captionChanged();
    if (!session_.centertel.isEmpty())
        layout_.contactPanel().setText(StatusDisplayMarkup(StatusPanelMarkup(session_.centertel)));
    if (!session_.deliverybankinfo.isEmpty())
        layout_.bankPanel().setText(StatusDisplayMarkup(StatusPanelMarkup(session_.deliverybankinfo)));
    services_.orderEntry().setStarted(true);
    emit loggedIn();
    co_return;
}

QCoro::Task<> StartSequence::upgradeTables() {
    ctx_.dm.UpgradeTables();
    co_return;
}

QCoro::Task<> StartSequence::mainSettings() {
    settings_ = LoadMainSettings(ctx_.dm.database());
    if (settings_.storePositionFromRow)
        session_.profile.position = settings_.storePosition;
    services_.soundPlayer().setSettings(settings_.sound);
    co_return;
}

QCoro::Task<> StartSequence::mapPanel() {
    layout_.placeInfoPanel(settings_.mainForm.infoPanelAtBottom);
    const StoreProfile &profile = session_.profile;
    services_.roadSearch().setStoreScope(profile.sido, profile.gugun, settings_.mainForm.regionPreset);
    // The map page is loaded now; the store is marked at the end of the start, once its
    // position is known.
    services_.map().setMapEnabled(settings_.mainForm.mapView);
    services_.map().ShowMapPanel(true);
    co_return;
}

QCoro::Task<> StartSequence::addressBook() {
    const QSqlDatabase db = ctx_.dm.database();
    // The agency's lot-number changes are applied in the background; the book is read
    // again once they are in.
    QCoro::connect(ApplyAddressChanges(ctx_.web, db, session_.identity.centerid), this, [this](int applied) {
        if (applied > 0)
            services_.addressBook().LoadAddressBook(ctx_.dm.database());
    });
    services_.addressBook().LoadAddressBook(db);
    co_return;
}

QCoro::Task<> StartSequence::dispatchConnect() {
    // The list's elapsed-minutes column is shown and kept current when the agency asks
    // for it.
    DeliveryListPanel &list = services_.list();
    list.setDetailView2(session_.terms.detailView2);
    if (session_.terms.detailView2)
        list.showElapsedColumn();
    // The dispatch connection to the store's centre; a failure is left to SocketConn.
    services_.writeBacks().setSession(session_.identity);
    services_.dispatch().start(DispatchSession{session_.identity, session_.schedule}, ctx_.config);
    co_return;
}

QCoro::Task<> StartSequence::storePosition() {
    // The store's position: one from the login (or kept from an earlier one) is written
    // to the settings row; without one the store's own address is geocoded, so that the
    // distances of the orders can be worked out.
    QPointer<StartSequence> self(this);
    const StoreProfile &profile = session_.profile;
    const StoreCoordinates position = co_await StorePositionAtLogin(
        services_.geocoder(), ctx_.dm.database(), profile.position.x, profile.position.y, profile.addr1, profile.addr2);
    if (!self)
        co_return;
    session_.profile.position = StorePosition{position.x, position.y};
}

QCoro::Task<> StartSequence::centerInfo() {
    co_await LoadCenterInfo(ctx_.web, session_, QPointer<QObject>(this));
}

QCoro::Task<> StartSequence::orderEntry() {
    const QSqlDatabase db = ctx_.dm.database();
    const StoreIdentity &identity = session_.identity;
    const StoreProfile &profile = session_.profile;
    // The open requests are loaded in the background; the list fills when they arrive.
    DeliveryListPanel &list = services_.list();
    list.setWebClient(&ctx_.web);
    list.setTables(db);
    list.setStore(identity.storeid, identity.centerid);
    // Saved requests are kept in the tables until the dispatch server answers for them;
    // those an earlier run left wait for this list.
    services_.pendingDispatches().setTables(db);
    services_.pendingDispatches().restoreKept();
    QCoro::connect(list.LoadDeliveryList(QString()), this, [] {});
    startMessaging();

    OrderEntrySettings entry;
    entry.identity = identity;
    entry.position = profile.position;
    entry.terms = session_.terms;
    entry.mapEnabled = settings_.mainForm.mapView;
    entry.customerAutoLoad = settings_.mainForm.customerAutoLoad;
    entry.memoAutoLoad = settings_.mainForm.memoAutoLoad;
    services_.orderEntry().setSettings(entry);
    SubmissionStore store;
    store.info = DispatchStoreInfo{identity, profile};
    store.terms = session_.terms;
    services_.submission().setStore(store);
    DetailStore detailStore;
    detailStore.info = store.info;
    detailStore.terms = session_.terms;
    DeliveryDetailDialog &detail = services_.detail();
    detail.setStore(detailStore);
    detail.setAddressBookSource(db);
    detail.setRoadSearchScope(profile.sido, profile.gugun, settings_.mainForm.regionPreset);
    detail.setCustomerAutoLoad(settings_.mainForm.customerAutoLoad, settings_.mainForm.memoAutoLoad);
    services_.orderEntry().setLock(OrderEntryPanel::Lock::None);
    emit workToolsReady();
    co_return;
}

void StartSequence::startMessaging() {
    const StoreIdentity &identity = session_.identity;
    MessageCenter &messages = services_.messages();
    messages.setStore({identity.storeid, identity.centerid, session_.profile.company});
    messages.setShowOnMessage(settings_.mainForm.showOnMessage);
    messages.setLinkUp(services_.dispatch().isUp());
    services_.messagePanel().setNotice(session_.note2);
    if (!session_.note2.isEmpty())
        services_.messagePanel().openPanel();
    services_.loadMessageTexts();
    QCoro::connect(messages.LoadMessageHistory(), this, [] {});
}

QCoro::Task<> StartSequence::keepAlive() {
    services_.dispatch().startKeepAlive();
    co_return;
}

QCoro::Task<> StartSequence::markStore() {
    // The store's marker, and the map centred on it.
    services_.map().setStorePosition(session_.profile.position.x, session_.profile.position.y);
    services_.map().MarkStoreAndCentre();
    co_return;
}
