/*
 * Opens one import window at a time and turns a finished import into one reload request. The
 * dialog reports the import through importFinished, which only sets importDone_; its later
 * finished signal emits reloadAddressBook when the mark is set, then clears it.
 */
#include "addresses/address_import_launcher.h"

AddressImportLauncher::AddressImportLauncher(web::WebClient &client, std::function<QSqlDatabase()> db,
                                             std::function<QString()> agencyId, QWidget *window)
    : QObject(window), client_(client), db_(std::move(db)), agencyId_(std::move(agencyId)), window_(window) {}

void AddressImportLauncher::btn_address_loadClick() {
    // dialog_ is a QPointer, so it empties once the dialog deletes itself on close, and the next
    // click builds a new window instead of raising a stale one.
    if (dialog_) {
        dialog_->raise();
        return;
    }
    importDone_ = false;
    // The database and agency id are read through the callbacks at each opening, so a window sees
    // their values at that moment.
    auto *dialog = new AddressImportDialog(client_, db_(), agencyId_(), window_);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::ApplicationModal);
    connect(dialog, &AddressImportDialog::importFinished, this, [this] { importDone_ = true; });
    // finished comes after importFinished, so the mark is already set when an import ended; a
    // window closed without importing emits nothing.
    connect(dialog, &QDialog::finished, this, [this] {
        if (importDone_)
            emit reloadAddressBook();
        importDone_ = false;
    });
    dialog_ = dialog;
    dialog->open();
}
