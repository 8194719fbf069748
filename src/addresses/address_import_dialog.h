#pragma once
// The address import window ("기초 주소 설정 가져오기"): the agency's service areas in
// grd_address_master1, each with "선택" (import it) and "세부주소등록" (with its
// buildings and lots); "입 력" replaces the local address book with the chosen areas.
//
// The requests never block the window. While one runs, a busy panel says what it is
// waiting for; the long wait for the details can be cancelled, and its late reply is
// then ignored. The replacement is all-or-nothing (see address_import.h).

#include "addresses/address_import.h"

#include <QDialog>
#include <QPointer>
#include <QSqlDatabase>

#include <qcoro/qcorotask.h>

#include <functional>

namespace web {
class WebClient;
}
class QLabel;
class QPushButton;
class QTableWidget;
class QTimer;
class QWidget;

class AddressImportDialog : public QDialog {
    Q_OBJECT
public:
    // Grid columns.
    enum Column { ColEmpty, ColChosen, ColCode, ColArea, ColSido, ColGugun, ColDong, ColRi, ColDetails, ColCount };

    AddressImportDialog(web::WebClient &client, QSqlDatabase db, QString agencyId, QWidget *parent = nullptr);

    // Fills the grid from the agency's area list and ticks the areas already imported.
    QCoro::Task<> LoadZoneList();
    // The import of the chosen areas; closes the window unless nothing was chosen or
    // the wait was cancelled.
    QCoro::Task<> RunImport();

    // The areas as the grid shows them, with both ticks.
    QList<ZoneArea> gridAreas() const;
    // The areas' grid (grd_address_master1) and the save button, for whatever works the
    // window as a store does.
    QTableWidget &areaGrid() const { return *grid_; }
    QPushButton &saveButton() const { return *save_; }
    bool busy() const;
    QString busyText() const;
    QString alertMarkup() const;
    // Whether the last import replaced the address book.
    bool lastImportStored() const { return stored_; }

    static QString NothingChosenMarkup();

signals:
    // The import finished (stored or not); the book is to be reloaded from the tables.
    void importFinished(bool stored);

public slots:
    void btn_saveClick();
    void btn_cancelClick();
    void btn_loading_cancelClick();
    // Closing the window drops any reply still awaited.
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildUi();
    void fillGrid(const QList<ZoneArea> &areas);
    void showBusy(const QString &text, bool cancellable);
    void hideBusy();
    void showAlert(const QString &markup);

    web::WebClient &client_;
    QSqlDatabase db_;
    QString agencyId_;
    bool shownOnce_ = false;
    bool stored_ = false;
    int generation_ = 0; // a reply of an older generation was cancelled

    QTableWidget *grid_ = nullptr;
    QPushButton *save_ = nullptr;
    QPushButton *cancel_ = nullptr;
    QWidget *busyPanel_ = nullptr;
    QLabel *busyLabel_ = nullptr;
    QPushButton *busyCancel_ = nullptr;
    QLabel *alert_ = nullptr;
    QTimer *alertTimer_ = nullptr;
};
