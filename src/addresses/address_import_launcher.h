#pragma once
// The main window's "주소가져오기": opens the import window modally and, when an import
// finished, asks for the address book to be reloaded. The import-done mark is cleared
// before the window opens and again at the end.

#include "addresses/address_import_dialog.h"

#include <QObject>
#include <QPointer>
#include <QSqlDatabase>

#include <functional>

class AddressImportLauncher : public QObject {
    Q_OBJECT
public:
    AddressImportLauncher(web::WebClient &client, std::function<QSqlDatabase()> db,
                          std::function<QString()> agencyId, QWidget *window);

    bool importDone() const { return importDone_; }
    AddressImportDialog *openWindow() const { return dialog_; }

signals:
    void reloadAddressBook();

public slots:
    void btn_address_loadClick();

private:
    web::WebClient &client_;
    std::function<QSqlDatabase()> db_;
    std::function<QString()> agencyId_;
    QPointer<QWidget> window_;
    QPointer<AddressImportDialog> dialog_;
    bool importDone_ = false;
};
