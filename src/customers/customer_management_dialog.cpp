/*
 * Drives the customer-management window. It has two tabs: one lists customers with check boxes,
 * the other lists the calls of a date range, and each tab has a phone search, a count and its own
 * delete button. The customer tab also exports its list to CSV or to a workbook. Each opening
 * resets the searches and dates and loads both lists. A search replaces a list model's page
 * source, and the count label is filled either from the first page or from a count statement.
 * Double-clicking a row that has a customer number stores that number in chosen_ and accepts the
 * dialog.
 */
#include "customers/customer_management_dialog.h"

#include "core/clock.h"
#include "core/csv_cells.h"
#include "core/display_formats.h"
#include "core/export_target.h"
#include "core/local_tables.h"
#include "core/numbers.h"
#include "core/workbook_writer.h"
#include "ui_common/alert_window.h"
#include "ui_common/controls.h"
#include "ui_common/message_box.h"
#include "ui_common/save_file_chooser.h"

#include <QDateEdit>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QShowEvent>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace {

const QString kMemberCaption = QStringLiteral("고객목록");
const QString kCallCaption = QStringLiteral("전화목록");

// Columns the grids keep hidden.
constexpr int kHiddenColumns[] = {CustomerColumn::No,       1 + CustomerColumn::Tel1, 2 + CustomerColumn::Tel1,
                                  3 + CustomerColumn::Tel1, 4 + CustomerColumn::Tel1, CustomerColumn::NewAddr1,
                                  CustomerColumn::NewAddr2, CustomerColumn::MapX,     CustomerColumn::MapY};

// Rows are selected whole, one at a time, and cells are never opened for editing.
QTableView *Grid(const QString &name, const QString &accessibleName, QWidget *parent) {
    auto *view = new QTableView(parent);
    view->setObjectName(name);
    view->setAccessibleName(accessibleName);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setAlternatingRowColors(true);
    view->verticalHeader()->setDefaultSectionSize(22);
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->horizontalHeader()->setStretchLastSection(true);
    return view;
}

QLabel *CountLabel(const QString &name, const QString &accessibleName, QWidget *parent) {
    // Starts at "0", the same text each list load resets it to.
    auto *label = new QLabel(QStringLiteral("0"), parent);
    label->setObjectName(name);
    label->setAccessibleName(accessibleName);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setMinimumWidth(60);
    return label;
}

QLineEdit *SearchBox(const QString &name, const QString &placeholder, QWidget *parent) {
    QLineEdit *edit = MakeEdit(parent, name, QStringLiteral("전화번호 검색"));
    edit->setPlaceholderText(placeholder);
    edit->setMaxLength(20);
    return edit;
}

void SetupColumns(QTableView *view) {
    // Hides the customer number, the four extra phones, the road-name address and the coordinates.
    // The cells still hold them, so a double click can read the number and exports still write
    // every column.
    for (int column : kHiddenColumns)
        view->setColumnHidden(column, true);
    view->setColumnWidth(CustomerColumn::Check, 44);
    view->setColumnWidth(CustomerColumn::Tel1, 110);
    view->setColumnWidth(CustomerColumn::Addr1, 200);
    view->setColumnWidth(CustomerColumn::Addr2, 80);
    view->setColumnWidth(CustomerColumn::Addr3, 160);
    view->setColumnWidth(CustomerColumn::Memo, 160);
}

QString CountText(qlonglong count) {
    // A failed count (-1) shows as "0"; any other count is grouped by FormatThousands.
    return FormatThousands(QString::number(std::max<qlonglong>(count, 0)));
}

} // namespace

CustomerManagementDialog::CustomerManagementDialog(LocalTables &tables, EventAlertWindow &alert, const Clock &clock,
                                                   SaveFileChooser &files, QString workDir, QWidget *parent)
    : QDialog(parent), tables_(tables), alert_(alert), clock_(clock), files_(files), workDir_(std::move(workDir)) {
    setObjectName(QStringLiteral("Tmemberf"));
    setWindowTitle(QStringLiteral("고객관리"));
    setAccessibleName(QStringLiteral("고객관리"));
    resize(960, 600);

    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("PageControl1"));
    pages_->setAccessibleName(QStringLiteral("고객관리"));
    auto *memberPage = new QWidget;
    memberPage->setObjectName(QStringLiteral("tab_member1"));
    auto *callPage = new QWidget;
    callPage->setObjectName(QStringLiteral("tab_tellist2"));
    pages_->addTab(memberPage, kMemberCaption);
    pages_->addTab(callPage, kCallCaption);
    // The pages are built before the auto-default loop below, since that loop reaches only buttons
    // that already exist.
    buildMemberPage(memberPage);
    buildCallPage(callPage);
    // Enter in a search box searches; it must never press a button of the window.
    for (QPushButton *b : findChildren<QPushButton *>())
        b->setAutoDefault(false);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pages_);

    // The models are parented to the dialog and live across loads; a load only swaps their page
    // source.
    members_ = new CustomerListModel(CustomerListModel::Kind::Customers, this);
    calls_ = new CustomerListModel(CustomerListModel::Kind::Calls, this);
    grid_member1->setModel(members_);
    grid_tellist2->setModel(calls_);
    // Columns are hidden and sized after setModel, once the header has the model's 16 sections.
    SetupColumns(grid_member1);
    SetupColumns(grid_tellist2);

    // The button and Enter run the same search, using the box's current text.
    connect(btn_search1, &QPushButton::clicked, this, [this] { LoadMemberList(txt_search1->text()); });
    connect(txt_search1, &QLineEdit::returnPressed, this, [this] { LoadMemberList(txt_search1->text()); });
    connect(btn_search2, &QPushButton::clicked, this, [this] { LoadCallList(txt_search2->text()); });
    connect(txt_search2, &QLineEdit::returnPressed, this, [this] { LoadCallList(txt_search2->text()); });
    connect(btn_delete1, &QPushButton::clicked, this, &CustomerManagementDialog::btn_delete1Click);
    connect(btn_delete2, &QPushButton::clicked, this, &CustomerManagementDialog::btn_delete2Click);
    connect(btn_excel1, &QPushButton::clicked, this, &CustomerManagementDialog::btn_excel1Click);
    connect(btn_close1, &QPushButton::clicked, this, &QDialog::reject);
    connect(btn_close2, &QPushButton::clicked, this, &QDialog::reject);
    // Both grids share one handler. In the call grid, the number cell holds the matched customer's
    // M_NO, which is empty when the caller is not a customer.
    connect(grid_member1, &QTableView::doubleClicked, this,
            [this](const QModelIndex &index) { gridDblClick(*members_, index.row()); });
    connect(grid_tellist2, &QTableView::doubleClicked, this,
            [this](const QModelIndex &index) { gridDblClick(*calls_, index.row()); });
}

void CustomerManagementDialog::buildMemberPage(QWidget *page) {
    grid_member1 = Grid(QStringLiteral("grid_member1"), kMemberCaption, page);
    txt_search1 = SearchBox(QStringLiteral("txt_search1"), QStringLiteral("전화번호를 입력하세요"), page);
    btn_search1 = MakeButton(page, QStringLiteral("btn_search1"), QStringLiteral("조 회"));
    btn_excel1 = MakeButton(page, QStringLiteral("btn_excel1"), QStringLiteral("엑셀변환"));
    btn_delete1 = MakeButton(page, QStringLiteral("btn_delete1"), QStringLiteral("선택고객삭제"));
    btn_close1 = MakeButton(page, QStringLiteral("btn_close1"), QStringLiteral("닫 기"));
    lbl_count1 = CountLabel(QStringLiteral("lbl_count1"), QStringLiteral("고객 수"), page);
    auto *unit = new QLabel(QStringLiteral("명"), page);
    unit->setAccessibleName(QStringLiteral("명"));

    auto *bar = new QHBoxLayout;
    bar->addWidget(txt_search1, 1);
    bar->addWidget(btn_search1);
    bar->addWidget(btn_excel1);
    bar->addWidget(btn_delete1);
    bar->addStretch(1);
    bar->addWidget(lbl_count1);
    bar->addWidget(unit);
    bar->addWidget(btn_close1);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(grid_member1, 1);
    layout->addLayout(bar);
}

void CustomerManagementDialog::buildCallPage(QWidget *page) {
    grid_tellist2 = Grid(QStringLiteral("grid_tellist2"), kCallCaption, page);
    auto date = [page](const QString &name, const QString &accessibleName) {
        auto *edit = new QDateEdit(page);
        edit->setObjectName(name);
        edit->setAccessibleName(accessibleName);
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        edit->setCalendarPopup(true);
        return edit;
    };
    dtp_date2_1 = date(QStringLiteral("dtp_date2_1"), QStringLiteral("조회 시작일"));
    dtp_date2_2 = date(QStringLiteral("dtp_date2_2"), QStringLiteral("조회 종료일"));
    auto *tilde = new QLabel(QStringLiteral("~"), page);
    tilde->setAccessibleName(QStringLiteral("~"));
    txt_search2 = SearchBox(QStringLiteral("txt_search2"), QStringLiteral("전화번호를 입력하세요."), page);
    btn_search2 = MakeButton(page, QStringLiteral("btn_search2"), QStringLiteral("조 회"));
    btn_delete2 = MakeButton(page, QStringLiteral("btn_delete2"), QStringLiteral("조회기간 전화목록 삭제"));
    btn_close2 = MakeButton(page, QStringLiteral("btn_close2"), QStringLiteral("닫 기"));
    lbl_count2 = CountLabel(QStringLiteral("lbl_count2"), QStringLiteral("전화 수"), page);
    auto *unit = new QLabel(QStringLiteral("건"), page);
    unit->setAccessibleName(QStringLiteral("건"));

    auto *bar = new QHBoxLayout;
    bar->addWidget(dtp_date2_1);
    bar->addWidget(tilde);
    bar->addWidget(dtp_date2_2);
    bar->addWidget(txt_search2, 1);
    bar->addWidget(btn_search2);
    bar->addWidget(btn_delete2);
    bar->addStretch(1);
    bar->addWidget(lbl_count2);
    bar->addWidget(unit);
    bar->addWidget(btn_close2);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(grid_tellist2, 1);
    layout->addLayout(bar);
}

void CustomerManagementDialog::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // Only a show the application asks for reloads the window. A spontaneous show from the window
    // system, such as a restore, keeps the lists and whatever was typed.
    if (!event->spontaneous())
        FormShow();
}

void CustomerManagementDialog::FormShow() {
    // chosen_ goes back to 0, so a dialog closed without a double click carries no customer
    // number.
    chosen_ = 0;
    txt_search1->clear();
    txt_search2->clear();
    const QDate today = clock_.today();
    for (QDateEdit *edit : {dtp_date2_1, dtp_date2_2}) {
        // Capping the pickers at today keeps future dates out of the range.
        edit->setMaximumDate(today);
        edit->setDate(today);
    }
    LoadMemberList(QString());
    LoadCallList(QString());
}

void CustomerManagementDialog::LoadMemberList(const QString &search) {
    // The label is reset first, so a failed or empty load leaves "0". For example, a first page of
    // 37 rows shows "37" directly, while a full page of 100 needs CountMembers.
    lbl_count1->setText(QStringLiteral("0"));
    // The search is kept for the exports, so they list what the grid was loaded with even if the
    // box has been edited since.
    memberSearch_ = search;
    LocalTables &tables = tables_;
    // The source captures the tables by reference and the search by value. Every later page the
    // view fetches reruns the same search after the last key held.
    members_->load([&tables, search](const CustomerGridRow *after, int limit, bool *ok) {
        // With no row held, reading starts after the smallest qlonglong, that is, from the first
        // customer.
        return LoadMemberPage(tables, search, after ? after->key : std::numeric_limits<qlonglong>::min(), limit, ok);
    });
    // A list read whole with its first page counts itself; a longer one is counted.
    if (members_->rowCount() > 0)
        lbl_count1->setText(
            CountText(members_->canFetchMore(QModelIndex()) ? CountMembers(tables_, search) : members_->rowCount()));
}

void CustomerManagementDialog::LoadCallList(const QString &search) {
    lbl_count2->setText(QStringLiteral("0"));
    const QDate today = clock_.today();
    // An invalid date falls back to today, so the period always has both ends.
    const QDate first = dtp_date2_1->date().isValid() ? dtp_date2_1->date() : today;
    const QDate last = dtp_date2_2->date().isValid() ? dtp_date2_2->date() : today;
    const CallPeriod period = CallPeriodOf(first, last);
    LocalTables &tables = tables_;
    // The period is fixed when the search runs. Changing the pickers later affects only the next
    // search, not the pages fetched while scrolling.
    calls_->load([&tables, period, search](const CustomerGridRow *after, int limit, bool *ok) {
        return LoadCallPage(tables, period, search, after, limit, ok);
    });
    // Counted whenever there are calls, whether or not the newest caller is a customer.
    if (calls_->rowCount() > 0)
        lbl_count2->setText(
            CountText(calls_->canFetchMore(QModelIndex()) ? CountCalls(tables_, period, search) : calls_->rowCount()));
}

void CustomerManagementDialog::btn_delete1Click() {
    // Marks are kept across pages, so rows checked far down the list count as well.
    const QList<qlonglong> chosen = members_->checkedCustomers();
    if (chosen.isEmpty()) {
        messagebox::Info(kMemberCaption, QStringLiteral("삭제할 고객을 선택하세요."), this);
        return;
    }
    // The question states how many customers will be deleted.
    const QString question = FormatThousands(QString::number(chosen.size())) +
                             QStringLiteral("건의 목록을 삭제하시겠습니까?\n삭제 후에는 되돌릴 수 없습니다.");
    if (!messagebox::Confirm(kMemberCaption, question, this))
        return;
    // On a failure DeleteCustomers has rolled back, so nothing was deleted and the list stays as
    // it is.
    if (!DeleteCustomers(tables_, chosen)) {
        messagebox::Error(kMemberCaption, QStringLiteral("고객을 삭제하지 못했습니다. 목록은 그대로입니다."), this);
        return;
    }
    // Reloading also clears every check mark, because load empties them.
    LoadMemberList(txt_search1->text());
}

void CustomerManagementDialog::btn_delete2Click() {
    const QDate first = dtp_date2_1->date();
    const QDate last = dtp_date2_2->date();
    // A missing date, or a range that ends before it starts, is refused before any question is
    // asked.
    if (!first.isValid() || !last.isValid() || last < first) {
        messagebox::Info(kCallCaption, QStringLiteral("삭제기간설정을 확인하세요."), this);
        return;
    }
    if (!messagebox::Ask(kCallCaption, QStringLiteral("정말로 삭제 하겠습니까?"), this))
        return;
    // The whole period goes, whatever number the list is filtered by.
    if (!DeleteCallsOfPeriod(tables_, CallPeriodOf(first, last))) {
        messagebox::Error(kCallCaption, QStringLiteral("전화목록을 삭제하지 못했습니다."), this);
        return;
    }
    messagebox::Info(kCallCaption, QStringLiteral("정상적으로 삭제되었습니다."), this);
    LoadCallList(txt_search2->text());
}

void CustomerManagementDialog::btn_excel1Click() {
    QString fileType;
    const QString chosen =
        files_.chooseSaveFile(this, QStringLiteral("엑셀변환"), QDir(workDir_).filePath(QStringLiteral("고객목록.csv")),
                              ExportFileFilter(), &fileType);
    if (chosen.isEmpty())
        return;
    // The path and the format both come from ExportTargetFor, applied to the chosen name and the
    // picked filter.
    const ExportTarget target = ExportTargetFor(chosen, fileType);
    QString why;
    const bool written =
        target.format == ExportFormat::Workbook ? writeMemberWorkbook(target.path, &why) : writeMemberCsv(target.path);
    if (!written) {
        // The message shows the path with native separators, followed by the writer's reason when
        // there is one.
        QString text = QStringLiteral("파일을 저장하지 못했습니다.\n%1").arg(QDir::toNativeSeparators(target.path));
        if (!why.isEmpty())
            text += QLatin1Char('\n') + why;
        messagebox::Error(kMemberCaption, text, this);
        return;
    }
    ShowAlert(&alert_, QStringLiteral("문서변환"), QStringLiteral("엑셀 변환 작업이 완료 되었습니다."));
}

// Every customer of the search the grid shows (not only the rows read so far), as
// UTF-8 with a byte-order mark so that a spreadsheet reads the Korean right. The file is
// replaced only once it is written whole.
bool CustomerManagementDialog::writeMemberCsv(const QString &path) {
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // export leaves any existing file untouched.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray lineEnd("\r\n");
    // These three bytes are the UTF-8 byte-order mark.
    bool written = file.write("\xEF\xBB\xBF") == 3;
    // The header line includes the check column's header, matching the 16 cells each row writes
    // with column 0 empty.
    written = written && file.write(CsvLine(CustomerListModel::headers(CustomerListModel::Kind::Customers)).toUtf8() +
                                    lineEnd) > 0;
    const bool read = written && ForEachMember(tables_, memberSearch_, [&](const CustomerGridRow &row) {
                          // Returning the write result stops the walk at the first failed write.
                          written = file.write(CsvLine(row.cells).toUtf8() + lineEnd) > 0;
                          return written;
                      });
    // read is false when a statement or an earlier write failed, and written is false when a write
    // failed. Either way the target is not replaced.
    if (!read || !written) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

// The same customers as a workbook: the columns after the grid's check column, phones,
// addresses, coordinates and memos as text, the registration day as a date. `why` gets the
// writer's reason when it fails (a full disk, the workbook module missing).
bool CustomerManagementDialog::writeMemberWorkbook(const QString &path, QString *why) {
    const QStringList headers = CustomerListModel::headers(CustomerListModel::Kind::Customers);
    QList<WorkbookColumn> columns;
    // Starting at No leaves the check column out, giving 15 columns from No to RegDate.
    for (int c = CustomerColumn::No; c < headers.size(); ++c)
        columns << WorkbookColumn{headers.at(c), c == CustomerColumn::RegDate ? CellType::DateTime : CellType::Text};
    WorkbookWriter book(path, kMemberCaption, columns);
    const bool read = book.ok() && ForEachMember(tables_, memberSearch_, [&book](const CustomerGridRow &row) {
                          // mid(No) drops the empty check cell so the cells line up with the 15
                          // columns; a false return from addRow stops the walk.
                          return book.addRow(row.cells.mid(CustomerColumn::No));
                      });
    // If book.ok() is false the walk is skipped, and if read is false the commit is skipped; in
    // either case errorString supplies the reason.
    if (read && book.commit())
        return true;
    *why = book.errorString();
    return false;
}

void CustomerManagementDialog::gridDblClick(const CustomerListModel &model, int row) {
    if (row < 0 || row >= model.rowCount())
        return;
    // A cell that is not a number counts as 0, for example a call whose caller has no customer
    // row, and then nothing happens.
    const int number = TryToInt(model.cell(row, CustomerColumn::No)).value_or(0);
    if (number <= 0)
        return;
    chosen_ = number;
    // accept() closes the dialog as accepted, with chosen_ holding the picked customer number.
    accept();
}
