#pragma once
// The address-book panel of the order screen: the area grid (grd_addrmaster), the
// group list (grd_addrgroup), the detail grid (grd_addrdetail), the 16 consonant
// buttons, the typed initials (txt_cho_detail) and "search without regard to the area"
// (chk_addrgroup). Picking an area or a detail fills the order form through an
// AddressTarget; the panel never writes to the tables.

#include "addresses/address_book.h"

#include <QWidget>

class AddressTarget;
class BlockGridModel;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QSplitter;
class QTableView;
class QTableWidget;

class AddressBookPanel : public QWidget {
    Q_OBJECT
public:
    // Which grid the consonant buttons act on; none until the area grid was entered or
    // an area, group or detail was clicked.
    enum class ConsonantTarget { None, Areas, Details };

    explicit AddressBookPanel(QWidget *parent = nullptr);
    ~AddressBookPanel() override;

    // The form the panel fills; it must outlive the panel or be unset first.
    void setTarget(AddressTarget *target) { target_ = target; }

    // Reads the book from the tables and redraws the grids. Without a visible area the
    // address import is started instead (false).
    bool LoadAddressBook(const QSqlDatabase &db);

    // The consonant keys of the buttons btn_initial_1 ... 14, btn_initial_abc and
    // btn_initial_reset, in that order.
    static const QStringList &ConsonantKeys();

    const AddressBook &book() const { return book_; }
    const BlockGridModel &areaModel() const { return *areaModel_; }
    const BlockGridModel &detailModel() const { return *detailModel_; }
    ConsonantTarget consonantTarget() const { return consonantTarget_; }
    QString typedInitials() const;
    // The names in the detail grid, in display order (what a user reads).
    QStringList shownDetailNames() const;
    QStringList shownAreaLabels() const;

public slots:
    void btn_initial_1Click(const QString &key);
    void grd_addrmasterEnter();
    void grd_addrmasterClickCell(int row, int column);
    void grd_addrgroupClickCell(int row);
    void grd_addrdetailClickCell(int row, int column);
    void txt_cho_detailKeyUp();
    // Block counts from the grids' widths, then the areas redrawn; also on resize.
    void Splitter2Moved();
    // The lot-number field of the order form was entered: the typed initials are emptied.
    void clearTypedInitials();

signals:
    // "주소가져오기": the address import is wanted (also when the book has no visible area).
    void addressImportRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildUi();
    void showAreas(const QString &key);
    void showDetails(QVector<int> entries);
    QString selectedAreaCode() const;
    QString scopeAreaCode() const; // empty when chk_addrgroup is checked
    QString selectedGroupNumber() const;
    void selectAllGroups();
    bool pickAreaAllowed() const;

    AddressBook book_;
    AddressTarget *target_ = nullptr;
    ConsonantTarget consonantTarget_ = ConsonantTarget::None;

    QSplitter *splitter_ = nullptr;
    QTableView *areaGrid_ = nullptr;
    QTableView *detailGrid_ = nullptr;
    QTableWidget *groupGrid_ = nullptr;
    QLineEdit *choDetail_ = nullptr;
    QCheckBox *chkGroup_ = nullptr;
    BlockGridModel *areaModel_ = nullptr;
    BlockGridModel *detailModel_ = nullptr;
};
