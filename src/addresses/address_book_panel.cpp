/*
 * Shows the in-memory address book as three grids (areas, groups and the details of an area) and
 * writes a picked address into the order fields of the attached target. LoadAddressBook fills
 * `book_`; the two block-grid models hold only indexes into it and ask for texts when drawing.
 * `consonantTarget_` decides what a consonant button filters: focus on the area grid points it at
 * areas, and a click on an area, group or detail points it at details. Until one of these happens
 * a button does nothing. An area or detail click does nothing when no target is attached.
 */
#include "addresses/address_book_panel.h"

#include "addresses/address_target.h"
#include "addresses/block_grid_model.h"
#include "core/cp949.h"
#include "core/logs.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

#include <exception>
#include <numeric>

namespace {

// The block widths are the same 90 and 156 px that AreaBlockCount and DetailBlockCount divide by,
// so a grid's block count matches its columns. kGroupWidth is shared by the group list and the
// import button so they stand in one column.
constexpr int kAreaBlockWidth = 90;
constexpr int kDetailBlockWidth = 156;
constexpr int kGroupWidth = 110;

// Each column is one block of `sectionWidth`. The horizontal scroll bar stays off because
// Splitter2Moved recomputes the block count from the grid's width. Single-cell selection lets
// selectedAreaCode read exactly one picked block.
void SetupBlockView(QTableView *view, BlockGridModel *model, int sectionWidth) {
    view->setModel(model);
    view->horizontalHeader()->hide();
    view->verticalHeader()->hide();
    view->horizontalHeader()->setDefaultSectionSize(sectionWidth);
    view->horizontalHeader()->setMinimumSectionSize(10);
    view->verticalHeader()->setDefaultSectionSize(24);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectItems);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

} // namespace

AddressBookPanel::AddressBookPanel(QWidget *parent) : QWidget(parent) {
    // The models store entry indexes and read `book_` through these lambdas each time they draw,
    // so every index must stay valid for the current book.
    areaModel_ = new BlockGridModel([this](int i) { return book_.areas.at(i).label(); }, this);
    detailModel_ = new BlockGridModel([this](int i) { return book_.details.at(i).daddr; }, this);
    buildUi();
}

AddressBookPanel::~AddressBookPanel() = default;

// Built once. The first 14 entries get numbered object names (btn_initial_1 to btn_initial_14);
// "abc" and "reset" are named by their key, so the order of the list fixes the names.
const QStringList &AddressBookPanel::ConsonantKeys() {
    static const QStringList keys{
        QStringLiteral("ㄱ"), QStringLiteral("ㄴ"), QStringLiteral("ㄷ"), QStringLiteral("ㄹ"),
        QStringLiteral("ㅁ"), QStringLiteral("ㅂ"), QStringLiteral("ㅅ"), QStringLiteral("ㅇ"),
        QStringLiteral("ㅈ"), QStringLiteral("ㅊ"), QStringLiteral("ㅋ"), QStringLiteral("ㅌ"),
        QStringLiteral("ㅍ"), QStringLiteral("ㅎ"), QStringLiteral("abc"), QStringLiteral("reset")};
    return keys;
}

void AddressBookPanel::buildUi() {
    auto *buttons = new QGridLayout;
    buttons->setSpacing(2);
    const QStringList &keys = ConsonantKeys();
    for (int i = 0; i < keys.size(); ++i) {
        const QString &key = keys.at(i);
        // The "reset" button reads 전체 but passes the key "reset", which FilterAreas and
        // FilterDetails take as showing everything.
        auto *b = new QPushButton(key == QLatin1String("reset") ? QStringLiteral("전체") : key, this);
        b->setObjectName(i < 14 ? QStringLiteral("btn_initial_%1").arg(i + 1)
                                : QStringLiteral("btn_initial_") + key);
        b->setFocusPolicy(Qt::NoFocus);
        b->setMinimumWidth(28);
        b->setAccessibleName(key == QLatin1String("reset") ? QStringLiteral("초성 전체")
                             : key == QLatin1String("abc") ? QStringLiteral("영문")
                                                           : QStringLiteral("초성 ") + key);
        // Every button runs the same handler, each with its own key captured by value.
        connect(b, &QPushButton::clicked, this, [this, key] { btn_initial_1Click(key); });
        buttons->addWidget(b, 0, i);
    }

    choDetail_ = new QLineEdit(this);
    choDetail_->setObjectName(QStringLiteral("txt_cho_detail"));
    choDetail_->setPlaceholderText(QStringLiteral("초성"));
    choDetail_->setMaximumWidth(120);
    choDetail_->setAccessibleName(QStringLiteral("초성 검색"));
    // textEdited fires only on user edits, so the handlers' own setText calls do not start another
    // search.
    connect(choDetail_, &QLineEdit::textEdited, this, [this] { txt_cho_detailKeyUp(); });
    chkGroup_ = new QCheckBox(QStringLiteral(" 지역구분 없이 조회"), this);
    chkGroup_->setObjectName(QStringLiteral("chk_addrgroup"));
    chkGroup_->setAccessibleName(QStringLiteral("지역구분 없이 조회"));
    auto *top = new QHBoxLayout;
    top->addLayout(buttons);
    top->addWidget(choDetail_);
    top->addWidget(chkGroup_);
    top->addStretch();

    areaGrid_ = new QTableView(this);
    areaGrid_->setObjectName(QStringLiteral("grd_addrmaster"));
    areaGrid_->setAccessibleName(QStringLiteral("지역"));
    SetupBlockView(areaGrid_, areaModel_, kAreaBlockWidth);
    areaGrid_->installEventFilter(this);
    connect(areaGrid_, &QTableView::clicked, this,
            [this](const QModelIndex &i) { grd_addrmasterClickCell(i.row(), i.column()); });

    // Column 0 holds gno and is hidden; column 1 shows the name. The handlers read the group from
    // book_.groups by row number, so the rows must stay in the book's order.
    groupGrid_ = new QTableWidget(0, 2, this);
    groupGrid_->setObjectName(QStringLiteral("grd_addrgroup"));
    groupGrid_->setAccessibleName(QStringLiteral("그룹"));
    groupGrid_->horizontalHeader()->hide();
    groupGrid_->verticalHeader()->hide();
    groupGrid_->setColumnHidden(0, true);
    groupGrid_->horizontalHeader()->setStretchLastSection(true);
    groupGrid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    groupGrid_->setSelectionMode(QAbstractItemView::SingleSelection);
    groupGrid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    groupGrid_->setFixedWidth(kGroupWidth);
    connect(groupGrid_, &QTableWidget::cellClicked, this, [this](int row, int) { grd_addrgroupClickCell(row); });

    detailGrid_ = new QTableView(this);
    detailGrid_->setObjectName(QStringLiteral("grd_addrdetail"));
    detailGrid_->setAccessibleName(QStringLiteral("상세주소"));
    SetupBlockView(detailGrid_, detailModel_, kDetailBlockWidth);
    connect(detailGrid_, &QTableView::clicked, this,
            [this](const QModelIndex &i) { grd_addrdetailClickCell(i.row(), i.column()); });

    // The address import, also once the book has areas (under the group list).
    auto *load = new QPushButton(QStringLiteral("주소가져오기"), this);
    load->setObjectName(QStringLiteral("btn_address_load"));
    load->setAccessibleName(load->text());
    load->setFixedWidth(kGroupWidth);
    connect(load, &QPushButton::clicked, this, &AddressBookPanel::addressImportRequested);

    auto *zone = new QWidget(this);
    auto *zoneLayout = new QHBoxLayout(zone);
    zoneLayout->setContentsMargins(0, 0, 0, 0);
    auto *groupColumn = new QVBoxLayout;
    groupColumn->setSpacing(2);
    groupColumn->addWidget(groupGrid_, 1);
    groupColumn->addWidget(load);
    zoneLayout->addLayout(groupColumn);
    zoneLayout->addWidget(detailGrid_, 1);

    splitter_ = new QSplitter(Qt::Horizontal, this);
    splitter_->setObjectName(QStringLiteral("Splitter2"));
    splitter_->setAccessibleName(QStringLiteral("주소록 목록 나누기"));
    splitter_->addWidget(areaGrid_);
    splitter_->addWidget(zone);
    splitter_->setStretchFactor(1, 1);
    splitter_->setChildrenCollapsible(false);
    connect(splitter_, &QSplitter::splitterMoved, this, [this] { Splitter2Moved(); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(top);
    layout->addWidget(splitter_, 1);
}

// Both models are emptied before the load, since the load clears `book_` while the models still
// hold indexes into it.
bool AddressBookPanel::LoadAddressBook(const QSqlDatabase &db) {
    areaModel_->clear();
    detailModel_->clear();
    groupGrid_->setRowCount(0);
    const bool found = ::LoadAddressBook(db, book_);
    // Without a visible area the book is cleared again and the address import is handed to the
    // target. When no target is attached, the addressImportRequested signal is emitted instead.
    if (!found) {
        book_.clear();
        areaModel_->clear();
        if (target_)
            target_->startAddressImport();
        else
            emit addressImportRequested();
        return false;
    }
    // All areas in their order, as the load lays them out (labelled or not).
    QVector<int> all(book_.areas.size());
    std::iota(all.begin(), all.end(), 0);
    // Splitter2Moved, which runs on every resize, replaces this list with FilterAreas("reset"),
    // and that leaves out areas whose label is empty.
    areaModel_->setEntries(std::move(all));
    groupGrid_->setRowCount(static_cast<int>(book_.groups.size()));
    for (int r = 0; r < book_.groups.size(); ++r) {
        groupGrid_->setItem(r, 0, new QTableWidgetItem(book_.groups[r].gno));
        groupGrid_->setItem(r, 1, new QTableWidgetItem(book_.groups[r].gname));
    }
    // Row 0 is the "0" row that the load puts first, so after a load selectedGroupNumber is empty
    // and every group is shown.
    selectAllGroups();
    return true;
}

QString AddressBookPanel::typedInitials() const { return choDetail_->text(); }

void AddressBookPanel::clearTypedInitials() { choDetail_->clear(); }

QStringList AddressBookPanel::shownDetailNames() const {
    QStringList out;
    for (int i : detailModel_->entries())
        out << book_.details.at(i).daddr;
    return out;
}

QStringList AddressBookPanel::shownAreaLabels() const {
    QStringList out;
    for (int i : areaModel_->entries())
        out << book_.areas.at(i).label();
    return out;
}

void AddressBookPanel::showAreas(const QString &key) { areaModel_->setEntries(FilterAreas(book_, key)); }

void AddressBookPanel::showDetails(QVector<int> entries) { detailModel_->setEntries(std::move(entries)); }

QString AddressBookPanel::selectedAreaCode() const {
    const QModelIndexList sel = areaGrid_->selectionModel()->selectedIndexes();
    if (sel.isEmpty())
        return {};
    // entryAt gives a negative entry for a cell past the last block, which yields no area code.
    const int entry = areaModel_->entryAt(sel.first().row(), sel.first().column());
    return entry < 0 ? QString() : book_.areas.at(entry).code;
}

QString AddressBookPanel::scopeAreaCode() const {
    // When the checkbox is ticked the scope is empty, and the filters then read it as every area.
    return chkGroup_->isChecked() ? QString() : selectedAreaCode();
}

QString AddressBookPanel::selectedGroupNumber() const {
    const int row = groupGrid_->currentRow();
    if (row < 0 || row >= book_.groups.size())
        return {};
    bool ok = false;
    const int n = book_.groups[row].gno.toInt(&ok);
    // Only a gno that reads as a number above zero counts. Row 0's "0" and any text that is not a
    // number both give an empty string, which means all groups.
    return ok && n > 0 ? book_.groups[row].gno : QString();
}

void AddressBookPanel::selectAllGroups() {
    if (groupGrid_->rowCount() > 0)
        groupGrid_->setCurrentCell(0, 1);
}

bool AddressBookPanel::pickAreaAllowed() const {
    return target_ && target_->sendButtonEnabled() && !target_->submissionRunning() && !target_->orderWait();
}

void AddressBookPanel::btn_initial_1Click(const QString &key) {
    RunGuarded("btn_initial_1Click: ", [&] {
        if (consonantTarget_ == ConsonantTarget::None)
            return;
        const QString area = scopeAreaCode();
        // Consonant searches ignore the group, so the group list is set back to all groups to
        // match what is shown.
        selectAllGroups();
        if (consonantTarget_ == ConsonantTarget::Areas) {
            showAreas(key);
            return;
        }
        // With "reset" and no area in scope, FilterDetails returns nothing, so the detail grid
        // empties.
        if (key == QLatin1String("reset")) {
            choDetail_->clear();
            showDetails(FilterDetails(book_, area, QString(), key));
            return;
        }
        // Worked example: a first press of ㄱ makes "ㄱ", 2 bytes, so names are matched against the
        // key. A second press of ㄴ makes "ㄱㄴ", 4 bytes, so the details shown are those whose
        // initials contain "ㄱㄴ". "abc" always goes to the key match.
        const QString typed = choDetail_->text() + key;
        choDetail_->setText(typed);
        // One consonant is two bytes: the first press filters by the first syllable,
        // later presses search the initials anywhere in the name.
        if (cp949::ByteLength(typed) >= 3 && key != QLatin1String("abc"))
            showDetails(FilterDetails(book_, area, typed, QString()));
        else
            showDetails(FilterDetails(book_, area, QString(), key));
    });
}

void AddressBookPanel::grd_addrmasterEnter() { consonantTarget_ = ConsonantTarget::Areas; }

void AddressBookPanel::txt_cho_detailKeyUp() {
    RunGuarded("txt_cho_detailKeyUp: ", [&] {
        const QString area = scopeAreaCode();
        selectAllGroups();
        // Typing ㄱㅅ shows the details whose initials contain "ㄱㅅ". Clearing the box shows every
        // detail of the area in scope, or none when no area is in scope.
        const QString typed = choDetail_->text();
        if (!typed.isEmpty())
            showDetails(FilterDetails(book_, area, typed, QString()));
        else
            showDetails(FilterDetails(book_, area, QString(), QStringLiteral("reset")));
        // The search has already run with any spaces; only the box loses them afterwards.
        QString compact = typed;
        compact.remove(QLatin1Char(' '));
        if (compact != typed)
            choDetail_->setText(compact);
        // The box keeps the focus with its text selected: the next initials typed
        // start a new search.
        choDetail_->setFocus();
        choDetail_->selectAll();
    });
}

void AddressBookPanel::grd_addrmasterClickCell(int row, int column) {
    RunGuarded("grd_addrmasterClickCell: ", [&] {
        // An area pick needs a target whose send button is enabled, with no submission running and
        // no order waiting.
        if (!pickAreaAllowed())
            return;
        choDetail_->clear();
        // The lot and name fields are emptied so that nothing from an earlier pick stays under the
        // new area line.
        target_->setFieldText(OrderField::Addr2, QString());
        target_->setFieldText(OrderField::Addr3, QString());
        const int entry = areaModel_->entryAt(row, column);
        const AreaEntry *area = entry < 0 ? nullptr : &book_.areas.at(entry);
        target_->setFieldText(OrderField::Addr1, area ? area->addressLine() : QString());
        target_->resetFeeAndPosition();
        consonantTarget_ = ConsonantTarget::Details;
        target_->setKeypadTarget(OrderField::Addr2);
        target_->focusField(OrderField::Addr2, false);
        detailModel_->clear();
        // With no area, or an area without a code, Addr1 and the focus are already set, but the
        // detail grid stays empty.
        if (!area || area->code.isEmpty())
            return;
        target_->rebuildArrivalTimes();
        target_->setFieldText(OrderField::SearchJuso1, QString());
        target_->setFieldText(OrderField::SearchJuso2, QString());
        // The details follow the group still selected, in the area's code order.
        showDetails(DetailsOfAreaAndGroup(book_, area->code, selectedGroupNumber()));
    });
}

void AddressBookPanel::grd_addrgroupClickCell(int row) {
    RunGuarded("grd_addrgroupClickCell: ", [&] {
        consonantTarget_ = ConsonantTarget::Details;
        detailModel_->clear();
        const QString area = scopeAreaCode();
        QString gno;
        if (row >= 0 && row < book_.groups.size()) {
            bool ok = false;
            const int n = book_.groups[row].gno.toInt(&ok);
            // Unlike selectedGroupNumber, any number other than 0 is taken here, negative ones
            // too.
            if (ok && n != 0)
                gno = book_.groups[row].gno;
        }
        // With no area selected, or the checkbox ticked, the scope is empty and the group's
        // details of every area come in name order.
        showDetails(DetailsOfAreaAndGroup(book_, area, gno));
    });
}

void AddressBookPanel::grd_addrdetailClickCell(int row, int column) {
    RunGuarded("grd_addrdetailClickCell: ", [&] {
        if (!target_ || target_->submissionRunning())
            return;
        const int entry = detailModel_->entryAt(row, column);
        if (entry < 0)
            return; // an empty cell holds no address to take
        const DetailEntry &d = book_.details.at(entry);
        consonantTarget_ = ConsonantTarget::Details;
        target_->setOrderWait(false);
        for (OrderField f : {OrderField::SearchJuso1, OrderField::SearchJuso2, OrderField::RoadName,
                             OrderField::RoadNo})
            target_->setFieldText(f, QString());
        // The area is found by the detail's code ("JU" + area code). When no area has that code,
        // Addr1 is left empty.
        const AreaEntry *area = book_.areaForDetailCode(d.code);
        target_->setFieldText(OrderField::Addr1, area ? area->addressLine() : QString());
        target_->setFieldText(OrderField::Addr2, d.dbunji);
        // The name gets a trailing blank so that text typed next in Addr3 follows it.
        target_->setFieldText(OrderField::Addr3, d.daddr + QLatin1Char(' '));
        target_->setKeypadTarget(OrderField::Addr3);
        target_->focusField(OrderField::Addr3, true);
        // The target is asked to check the address only after all of its fields are filled.
        target_->checkAddressOrAlert();
    });
}

void AddressBookPanel::Splitter2Moved() {
    RunGuarded("Splitter2Moved: ", [&] {
        // Worked example: in a 1000 px panel the area grid may be at most 824 px wide. At 450 px
        // it holds 450 / 90 = 5 blocks; a 500 px detail grid holds 500 / 156 = 3 blocks.
        areaGrid_->setMaximumWidth(std::max(kAreaBlockWidth, width() - 176));
        areaModel_->setBlocks(AreaBlockCount(areaGrid_->width()));
        detailModel_->setBlocks(DetailBlockCount(detailGrid_->width()));
        // The areas are shown again in full, so any consonant filter on them is lost when the
        // splitter moves or the panel resizes.
        showAreas(QStringLiteral("reset"));
    });
}

void AddressBookPanel::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // Runs after the base resize, so the grids' new widths are used for the block counts.
    Splitter2Moved();
}

bool AddressBookPanel::eventFilter(QObject *watched, QEvent *event) {
    // Focus on the area grid points the consonant buttons at areas. The event is not consumed and
    // still reaches the grid.
    if (watched == areaGrid_ && event->type() == QEvent::FocusIn)
        grd_addrmasterEnter();
    return QWidget::eventFilter(watched, event);
}
