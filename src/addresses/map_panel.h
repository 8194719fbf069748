#pragma once
// The map panel of the main window (pnl_map): the map page in its view, the zoom buttons
// (btn_zoomin "-", btn_zoomout "+") and "지도중심 주소입력" (btn_maptoaddr), which takes
// the address of the point at the map's centre into the order form. It drives the page
// only through MapView statements; the store's and the customer's KATEC positions are
// converted to degrees here. With the map option off it asks for no height and runs
// nothing.

#include "addresses/map_rules.h"
#include "addresses/map_view.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <memory>
#include <optional>

class AddressTarget;
class GeoConverter;
class QPushButton;
class QVBoxLayout;

class MapPanel : public QWidget {
    Q_OBJECT
public:
    explicit MapPanel(QWidget *parent = nullptr);
    ~MapPanel() override;

    // The view the page is shown in; its widget is placed below the buttons.
    void setView(std::unique_ptr<MapView> view);
    MapView *view() const { return view_.get(); }
    // The order form the map centre is written into; it must outlive the panel or be
    // unset first.
    void setTarget(AddressTarget *target) { target_ = target; }
    void setPageUrl(const QUrl &url) { pageUrl_ = url; }
    QUrl pageUrl() const { return pageUrl_; }

    // The map option ("myinfo"/"mainform" value2).
    void setMapEnabled(bool on) { mapEnabled_ = on; }
    bool mapEnabled() const { return mapEnabled_; }
    // The store's KATEC position; converted for the map when the map is (re)shown.
    void setStorePosition(const QString &x, const QString &y);
    // The store's position in degrees as last converted; nothing before.
    std::optional<map::MapPoint> storePoint() const { return storePoint_; }

    // Loads the page (load: with the map option on) and asks for the panel's height:
    // 0 with the option off, kMapPanelHeight with it on.
    void ShowMapPanel(bool load);
    // The end of the start after the login: with the option on, the store's marker and
    // the map centred on the store.
    void MarkStoreAndCentre();
    // After the settings window: the panel follows the option; with it on the page is
    // loaded again and the store marked.
    void MarkStore();

    QPushButton *zoomInButton() const { return btn_zoomin; }
    QPushButton *zoomOutButton() const { return btn_zoomout; }
    QPushButton *mapToAddressButton() const { return btn_maptoaddr; }

public slots:
    // The order form has the customer's coordinates (KATEC x, y).
    void markCustomer(const QString &x, const QString &y);
    void btn_zoominClick();
    void btn_zoomoutClick();
    // The panel was resized: the map is centred on the store again.
    void pnl_mapResize();

public:
    // "지도중심 주소입력": the address of the map's centre into the order form, then the
    // address check and the customer's marker there.
    QCoro::Task<> btn_maptoaddrClick();

signals:
    // The height the panel should have in the window: 0 (map off) or kMapPanelHeight.
    void heightRequested(int height);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void convertStorePosition();
    void run(const QString &statement);

    std::unique_ptr<GeoConverter> tm128ToGeo_;
    std::unique_ptr<MapView> view_;
    AddressTarget *target_ = nullptr;
    QUrl pageUrl_;
    bool mapEnabled_ = false;
    QString storeX_, storeY_;
    std::optional<map::MapPoint> storePoint_;
    bool centreRunning_ = false;

    QVBoxLayout *layout_;
    QPushButton *btn_zoomin, *btn_zoomout, *btn_maptoaddr;
};
