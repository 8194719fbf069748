#pragma once
// The road-name search results panel (the content of the order screen's floating
// pnl_juso): the province choice cbx_search_sido2, the search box edt_search_juso2 with
// btn_search_juso2, the result list grid_juso and the buttons btn_juso_save1 (enter)
// and btn_juso_cancel1 (cancel). It also carries the handlers of the order form's
// search box, lot check and mountain-lot box, which fill the form through an
// AddressTarget. Searches run without blocking the window; the search buttons are
// disabled while one runs.

#include "core/config.h"

#include <QPointer>
#include <QSqlDatabase>
#include <QWidget>

#include <qcoro/qcorotask.h>

class AddressTarget;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTableWidget;
class RoadAddressClient;

class RoadSearchPanel : public QWidget {
    Q_OBJECT
public:
    explicit RoadSearchPanel(Config config, QWidget *parent = nullptr);
    ~RoadSearchPanel() override;

    void setTarget(AddressTarget *target) { target_ = target; }
    // The widget shown and hidden as the results panel (this panel by default).
    void setPanelHost(QWidget *host) { host_ = host; }
    // The store's province and district, and the preset option ("myinfo"/"mainform"
    // value5 "1"): searches from the order form are scoped with them.
    void setStoreScope(const QString &province, const QString &district, bool preset);
    static bool ReadPresetOption(const QSqlDatabase &db);

    RoadAddressClient &client() { return *client_; }
    // The text of edt_search_juso2 (the order form empties it through its target).
    void setSearchText(const QString &text);
    QString searchText() const;
    bool busy() const { return busy_; }

    // Clears grid_juso, asks the service, lists the results; exactly one result is
    // applied at once, otherwise the panel is shown.
    QCoro::Task<> SearchRoadAddress(QString province, QString keyword);

public slots:
    void btn_new_searchClick();
    void btn_search_juso2Click();
    void btn_jibun_searchClick();
    void btn_juso_cancel1Click();
    void ApplyRoadAddress();

signals:
    // A search finished and its results are in grid_juso (tests wait for it).
    void searchFinished(int results);

private:
    void buildUi();
    void startSearch(const QString &province, const QString &keyword);
    void showPanel();
    void hidePanel();

    RoadAddressClient *client_ = nullptr;
    AddressTarget *target_ = nullptr;
    QPointer<QWidget> host_;
    QString province_, district_;
    bool preset_ = false;
    bool busy_ = false;

    QComboBox *sido_ = nullptr;
    QLineEdit *search2_ = nullptr;
    QPushButton *searchButton_ = nullptr;
    QTableWidget *grid_ = nullptr;
};
