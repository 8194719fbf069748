/*
 * Implements the settings dialog with three tabs: basic options, service areas with their address
 * details, and the two message-text lists. The constructor builds every page before filling them,
 * because each fill method writes into widgets that the build methods create. Saves go straight to
 * the database and then re-read what is stored, so the grids show the saved state. A signal, or
 * the areasChanged_ and templatesChanged_ flags, records that something changed. On the message
 * page, the filling_ flag marks grid changes made by code, so that only the user's typing adds
 * rows.
 */
#include "settings/setup_dialog.h"

#include "core/numbers.h"
#include "core/sound_sample.h"
#include "settings/area_list_model.h"
#include "ui_common/controls.h"
#include "ui_common/message_box.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

const QString kBasicCaption = QStringLiteral("기본설정");
const QString kDone = QStringLiteral("정상처리 되었습니다.");

// Columns of the detail list.
enum DetailColumn { DetNumber, DetDelete, DetCode, DetDcode, DetBunji, DetDaddr, DetGno, DetColumnCount };
// Columns of a message list.
enum TemplateColumn { MsgNumber, MsgText, MsgKey, MsgColumnCount };

QCheckBox *Box(const QString &name, const QString &caption) {
    auto *b = new QCheckBox(caption);
    b->setObjectName(name);
    // The accessible name drops the leading space that some captions carry.
    b->setAccessibleName(caption.trimmed());
    return b;
}

QTableWidgetItem *ReadOnlyItem(const QString &text) {
    auto *item = new QTableWidgetItem(text);
    // The editable flag is left out, so these cells can be selected but never edited in place.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

} // namespace

SetupDialog::SetupDialog(QSqlDatabase db, SoundSample &sample, bool riderMessages, QWidget *parent)
    : QDialog(parent), db_(std::move(db)), sample_(sample), riderMessages_(riderMessages) {
    setObjectName(QStringLiteral("Tsetupf"));
    setWindowTitle(QStringLiteral("설 정"));
    // Opened as a modal dialog, so the rest of the application waits until it is closed.
    setModal(true);

    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("pages"));
    pages_->setAccessibleName(QStringLiteral("설정 페이지"));
    pages_->addTab(buildBasicPage(), kBasicCaption);
    pages_->addTab(buildAreaPage(), QStringLiteral("주소설정"));
    pages_->addTab(buildMessagePage(), QStringLiteral("메세지 설정"));

    QPushButton *close = MakeButton(nullptr, QStringLiteral("btn_close"), QStringLiteral("닫 기"));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(close);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pages_);
    layout->addLayout(bottom);
    resize(900, 600);

    // Opening: the first page, the options by the reading rule, the areas, both lists.
    pages_->setCurrentIndex(0);
    showBasicOptions(ReadBasicOptions(db_));
    reloadAreas();
    loadTemplates();
}

// --- 기본설정 ---------------------------------------------------------------------------

QWidget *SetupDialog::buildBasicPage() {
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);

    set_delivery_sound = Box(QStringLiteral("set_delivery_sound"), QStringLiteral("배달대행 음성켜기"));
    layout->addWidget(set_delivery_sound);

    soundvolume = new QSlider(Qt::Horizontal);
    soundvolume->setObjectName(QStringLiteral("soundvolume"));
    // The volume has three steps, and the same value goes to the sample player and to the saved
    // options.
    soundvolume->setRange(1, 3);
    soundvolume->setPageStep(1);
    soundvolume->setTickPosition(QSlider::TicksBelow);
    soundvolume->setAccessibleName(QStringLiteral("음성 크기 (작게 - 크게)"));
    auto *soft = new QLabel(QStringLiteral("작게"));
    soft->setBuddy(soundvolume);
    QPushButton *test = MakeButton(nullptr, QStringLiteral("btn_sound_test"), QStringLiteral("소리 듣기"));
    connect(test, &QPushButton::clicked, this, &SetupDialog::btn_sound_testClick);
    auto *volume = new QHBoxLayout;
    volume->addWidget(soft);
    volume->addWidget(soundvolume, 1);
    volume->addWidget(new QLabel(QStringLiteral("크게")));
    volume->addWidget(test);
    layout->addLayout(volume);

    cbx_sockettype = Box(QStringLiteral("cbx_sockettype"), QStringLiteral("인터넷 연결 자동 검사"));
    cbx_form_view = Box(QStringLiteral("cbx_form_view"), QStringLiteral("메세지 수신시 화면 보이기"));
    chk_mapview = Box(QStringLiteral("chk_mapview"), QStringLiteral("지도 보기 기능 사용함"));
    chk_pnl_position = Box(QStringLiteral("chk_pnl_position"), QStringLiteral("메인화면 전화,금액 위치변경"));
    chk_memo_auto_load1 = Box(QStringLiteral("chk_memo_auto_load1"), QStringLiteral("고객메모 자동불러오기 사용"));
    chk_road_gugun_auto1 =
        Box(QStringLiteral("chk_road_gugun_auto1"), QStringLiteral(" 지번,도로명,건물명 찾기에서 시,구,군 자동 설정"));
    chk_member_auto_load1 =
        Box(QStringLiteral("chk_member_auto_load1"), QStringLiteral(" 고객정보 자동불러오기 사용안함"));
    for (QCheckBox *b : {cbx_sockettype, cbx_form_view, chk_mapview, chk_pnl_position, chk_memo_auto_load1,
                         chk_road_gugun_auto1, chk_member_auto_load1})
        layout->addWidget(b);
    layout->addStretch();

    QPushButton *password = MakeButton(nullptr, QStringLiteral("btn_password"), QStringLiteral("비밀번호변경"));
    connect(password, &QPushButton::clicked, this, &SetupDialog::passwordChangeRequested);
    QPushButton *save =
        MakeButton(nullptr, QStringLiteral("btn_basic_save"), QStringLiteral("입 력"), QStringLiteral("기본설정 입력"));
    connect(save, &QPushButton::clicked, this, &SetupDialog::btn_basic_saveClick);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(password);
    buttons->addStretch();
    buttons->addWidget(save);
    layout->addLayout(buttons);
    return page;
}

void SetupDialog::showBasicOptions(const BasicOptions &o) {
    set_delivery_sound->setChecked(o.sound.soundOn);
    soundvolume->setValue(o.sound.volume);
    cbx_sockettype->setChecked(o.sound.internetCheck);
    cbx_form_view->setChecked(o.mainForm.showOnMessage);
    chk_mapview->setChecked(o.mainForm.mapView);
    chk_pnl_position->setChecked(o.mainForm.infoPanelAtBottom);
    chk_memo_auto_load1->setChecked(o.mainForm.memoAutoLoad);
    chk_road_gugun_auto1->setChecked(o.mainForm.regionPreset);
    // The box says "사용안함": ticked when the customer load is off.
    chk_member_auto_load1->setChecked(!o.mainForm.customerAutoLoad);
}

BasicOptions SetupDialog::basicOptionsShown() const {
    BasicOptions o;
    o.sound.soundOn = set_delivery_sound->isChecked();
    o.sound.volume = soundvolume->value();
    o.sound.internetCheck = cbx_sockettype->isChecked();
    o.mainForm.showOnMessage = cbx_form_view->isChecked();
    o.mainForm.mapView = chk_mapview->isChecked();
    o.mainForm.infoPanelAtBottom = chk_pnl_position->isChecked();
    o.mainForm.memoAutoLoad = chk_memo_auto_load1->isChecked();
    o.mainForm.regionPreset = chk_road_gugun_auto1->isChecked();
    // This inverts the box in the same way showBasicOptions does, so showing and then reading the
    // options returns them unchanged.
    o.mainForm.customerAutoLoad = !chk_member_auto_load1->isChecked();
    return o;
}

void SetupDialog::btn_basic_saveClick() {
    const BasicOptions options = basicOptionsShown();
    SaveBasicOptions(db_, options); // a failed statement is logged; the options still apply
    // The options are kept and announced even when SaveBasicOptions logged a failure, so the
    // running program follows what is on screen.
    savedOptions_ = options;
    emit basicOptionsSaved(options);
    messagebox::Info(kBasicCaption, kDone, this);
}

void SetupDialog::btn_sound_testClick() {
    sample_.playSample(soundvolume->value());
}

// --- 주소설정 ---------------------------------------------------------------------------

QWidget *SetupDialog::buildAreaPage() {
    auto *page = new QWidget;

    areas_ = new AreaListModel(this);
    grd_area = new QTableView;
    grd_area->setObjectName(QStringLiteral("grd_area"));
    grd_area->setAccessibleName(QStringLiteral("서비스 지역"));
    grd_area->setModel(areas_);
    // The code and data-type columns stay in the model for saving, but they are not shown.
    grd_area->setColumnHidden(AreaListModel::Code, true);
    grd_area->setColumnHidden(AreaListModel::DataType, true);
    grd_area->setSelectionBehavior(QAbstractItemView::SelectRows);
    grd_area->setSelectionMode(QAbstractItemView::SingleSelection);
    // Rows can be dragged to reorder the areas inside the list. The new order is read from the
    // model by choices() when the areas are saved.
    grd_area->setDragDropMode(QAbstractItemView::InternalMove);
    grd_area->setDefaultDropAction(Qt::MoveAction);
    grd_area->setDragDropOverwriteMode(false);
    grd_area->setDropIndicatorShown(true);
    grd_area->verticalHeader()->hide();
    grd_area->horizontalHeader()->setStretchLastSection(true);
    grd_area->setColumnWidth(AreaListModel::Position, 40);
    grd_area->setColumnWidth(AreaListModel::Shown, 45);
    grd_area->setColumnWidth(AreaListModel::Addr, 220);
    // Moving to another area row loads that area's details into the right-hand grid.
    connect(grd_area->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                if (current.isValid())
                    loadDetails(areas_->area(current.row()).code);
            });

    grd_area_detail = new QTableWidget(0, DetColumnCount);
    grd_area_detail->setObjectName(QStringLiteral("grd_area_detail"));
    grd_area_detail->setAccessibleName(QStringLiteral("지역 상세주소"));
    grd_area_detail->setHorizontalHeaderLabels({QString(), QStringLiteral("삭제"), QStringLiteral("주소코드"),
                                                QStringLiteral("주소상세코드"), QStringLiteral("번지"),
                                                QStringLiteral("상세주소"), QStringLiteral("그룹코드")});
    grd_area_detail->setColumnHidden(DetCode, true);
    grd_area_detail->setColumnHidden(DetGno, true);
    grd_area_detail->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The detail grid is view-only. Its only input is the tick box in the delete column.
    grd_area_detail->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grd_area_detail->verticalHeader()->hide();
    grd_area_detail->horizontalHeader()->setStretchLastSection(true);
    grd_area_detail->setColumnWidth(DetNumber, 40);
    grd_area_detail->setColumnWidth(DetDelete, 45);

    QPushButton *areaSave = MakeButton(nullptr, QStringLiteral("btn_area_save"), QStringLiteral("입 력"),
                                       QStringLiteral("서비스 지역 입력"));
    connect(areaSave, &QPushButton::clicked, this, &SetupDialog::btn_area_saveClick);
    QPushButton *import = MakeButton(nullptr, QStringLiteral("btn_address_load"), QStringLiteral("주소가져오기"));
    connect(import, &QPushButton::clicked, this, &SetupDialog::addressImportRequested);
    QPushButton *detailSave = MakeButton(nullptr, QStringLiteral("btn_detail_save"), QStringLiteral("입 력"),
                                         QStringLiteral("상세주소 삭제 입력"));
    connect(detailSave, &QPushButton::clicked, this, &SetupDialog::btn_detail_saveClick);

    auto *left = new QVBoxLayout;
    left->addWidget(grd_area, 1);
    auto *leftButtons = new QHBoxLayout;
    leftButtons->addWidget(import);
    leftButtons->addStretch();
    leftButtons->addWidget(areaSave);
    left->addLayout(leftButtons);

    auto *right = new QVBoxLayout;
    right->addWidget(grd_area_detail, 1);
    auto *rightButtons = new QHBoxLayout;
    rightButtons->addStretch();
    rightButtons->addWidget(detailSave);
    right->addLayout(rightButtons);

    auto *layout = new QHBoxLayout(page);
    layout->addLayout(left, 1);
    layout->addLayout(right, 1);
    return page;
}

void SetupDialog::reloadAreas() {
    areas_->setAreas(ReadServiceAreas(db_));
    // The old detail rows and their area code are dropped, so a detail save right after a reload
    // finds nothing to delete.
    detailAreaCode_.clear();
    details_.clear();
    grd_area_detail->setRowCount(0);
}

void SetupDialog::selectArea(const QString &areaCode) {
    for (int row = 0; row < areas_->rowCount(); ++row)
        if (areas_->area(row).code == areaCode) {
            grd_area->setCurrentIndex(areas_->index(row, AreaListModel::Addr));
            return;
        }
}

void SetupDialog::loadDetails(const QString &areaCode) {
    detailAreaCode_ = areaCode;
    details_ = ReadAreaDetails(db_, areaCode);
    // Clearing to zero first discards the previous area's items before the row count is set for
    // the new list.
    grd_area_detail->setRowCount(0);
    grd_area_detail->setRowCount(static_cast<int>(details_.size()));
    // The delete boxes are offered when the details carry addresses.
    const bool deletable = !details_.isEmpty() && !details_.first().daddr.isEmpty();
    for (int row = 0; row < details_.size(); ++row) {
        const AreaDetail &d = details_.at(row);
        grd_area_detail->setItem(row, DetNumber, ReadOnlyItem(QString::number(row + 1)));
        QTableWidgetItem *mark = ReadOnlyItem(QString());
        if (deletable) {
            mark->setFlags(mark->flags() | Qt::ItemIsUserCheckable);
            mark->setCheckState(Qt::Unchecked);
        }
        grd_area_detail->setItem(row, DetDelete, mark);
        grd_area_detail->setItem(row, DetCode, ReadOnlyItem(d.code));
        grd_area_detail->setItem(row, DetDcode, ReadOnlyItem(d.dcode));
        grd_area_detail->setItem(row, DetBunji, ReadOnlyItem(d.dbunji));
        grd_area_detail->setItem(row, DetDaddr, ReadOnlyItem(d.daddr));
        grd_area_detail->setItem(row, DetGno, ReadOnlyItem(d.gno));
    }
}

void SetupDialog::btn_area_saveClick() {
    SaveServiceAreas(db_, areas_->choices()); // failed rows are logged and skipped
    areasChanged_ = true;
    // Show what is stored now (the yellow rows follow the saved ticks).
    const QString selected = detailAreaCode_;
    // The selected area code is copied before the model is refilled. Selecting that area again
    // keeps the same area current after the rows are reread.
    areas_->setAreas(ReadServiceAreas(db_));
    if (!selected.isEmpty())
        selectArea(selected);
    messagebox::Info(kBasicCaption, kDone, this);
}

void SetupDialog::btn_detail_saveClick() {
    QList<AreaDetail> ticked;
    // Both counts bound the loop, so details_ and the grid never go out of step if their sizes
    // differ.
    for (int row = 0; row < details_.size() && row < grd_area_detail->rowCount(); ++row) {
        const QTableWidgetItem *mark = grd_area_detail->item(row, DetDelete);
        // A row counts only when its tick box exists and is checked. Rows loaded without a box are
        // never deleted.
        if (mark && (mark->flags() & Qt::ItemIsUserCheckable) && mark->checkState() == Qt::Checked)
            ticked.append(details_.at(row));
    }
    DeleteAreaDetails(db_, ticked);
    // The same area's details are read again, so deleted rows disappear and the tick boxes start
    // unchecked.
    if (!detailAreaCode_.isEmpty())
        loadDetails(detailAreaCode_);
}

// --- 메세지 설정 ------------------------------------------------------------------------

QWidget *SetupDialog::buildMessagePage() {
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);

    const auto makeGrid = [this](const QString &name, MessageList list) {
        auto *grid = new QTableWidget(0, MsgColumnCount);
        grid->setObjectName(name);
        grid->setHorizontalHeaderLabels({QString(), QStringLiteral("메세지"), QStringLiteral("등록번호")});
        grid->setColumnHidden(MsgKey, true);
        grid->verticalHeader()->hide();
        grid->horizontalHeader()->setStretchLastSection(true);
        grid->setColumnWidth(MsgNumber, 40);
        grid->setSelectionBehavior(QAbstractItemView::SelectItems);
        // One cell is selected at a time. Typing, F2 or a click on the selected cell starts an
        // edit.
        grid->setSelectionMode(QAbstractItemView::SingleSelection);
        // A double click asks to delete a saved text, so typing or F2 starts an edit.
        grid->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed |
                              QAbstractItemView::SelectedClicked);
        // The dialog watches the grids' key presses to handle the Insert key in eventFilter.
        grid->installEventFilter(this);
        connect(grid, &QTableWidget::cellDoubleClicked, this,
                [this, grid, list](int row, int) { templateDoubleClicked(grid, list, row); });
        connect(grid, &QTableWidget::itemChanged, this,
                [this, grid](QTableWidgetItem *item) { templateItemChanged(grid, item); });
        return grid;
    };
    grd_delivery_msg = makeGrid(QStringLiteral("grd_delivery_msg"), MessageList::Agency);
    grd_sawon_msg = makeGrid(QStringLiteral("grd_sawon_msg"), MessageList::Rider);

    auto *agencyLabel = new QLabel(QStringLiteral("배달대행 사무실로 보내는 메세지"));
    agencyLabel->setBuddy(grd_delivery_msg);
    grd_delivery_msg->setAccessibleName(agencyLabel->text());
    lbl_sawon_msg = new QLabel(QStringLiteral("배정된 직원에게 보내는 메세지"));
    lbl_sawon_msg->setBuddy(grd_sawon_msg);
    grd_sawon_msg->setAccessibleName(lbl_sawon_msg->text());

    layout->addWidget(agencyLabel);
    layout->addWidget(grd_delivery_msg, 1);
    layout->addWidget(lbl_sawon_msg);
    layout->addWidget(grd_sawon_msg, 1);
    // The rider list is offered only when the dispatch server allows rider messages.
    lbl_sawon_msg->setVisible(riderMessages_);
    grd_sawon_msg->setVisible(riderMessages_);

    QPushButton *save =
        MakeButton(nullptr, QStringLiteral("btn_msg_save"), QStringLiteral("입 력"), QStringLiteral("메세지 입력"));
    connect(save, &QPushButton::clicked, this, &SetupDialog::btn_msg_saveClick);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(save);
    layout->addLayout(buttons);
    return page;
}

QTableWidget *SetupDialog::templateGrid(MessageList list) const {
    return list == MessageList::Agency ? grd_delivery_msg : grd_sawon_msg;
}

void SetupDialog::loadTemplates() {
    fillTemplateGrid(grd_delivery_msg, MessageList::Agency);
    fillTemplateGrid(grd_sawon_msg, MessageList::Rider);
}

void SetupDialog::fillTemplateGrid(QTableWidget *grid, MessageList list) {
    const QList<MessageTemplate> texts = ReadMessageTemplates(db_, list);
    // filling_ is set while the grid is rebuilt, so templateItemChanged ignores these items and
    // does not add rows.
    filling_ = true;
    grid->setRowCount(0);
    // One empty row after the texts to type a new one into.
    grid->setRowCount(static_cast<int>(texts.size()) + 1);
    for (int row = 0; row < grid->rowCount(); ++row) {
        const bool stored = row < texts.size();
        grid->setItem(row, MsgText, new QTableWidgetItem(stored ? texts.at(row).text : QString()));
        grid->setItem(row, MsgKey, ReadOnlyItem(stored ? texts.at(row).number : QString()));
    }
    filling_ = false;
    renumberTemplateGrid(grid);
}

void SetupDialog::renumberTemplateGrid(QTableWidget *grid) {
    // The previous flag is restored rather than cleared, so this can run inside another fill
    // without ending it early.
    const bool wasFilling = filling_;
    filling_ = true;
    for (int row = 0; row < grid->rowCount(); ++row)
        grid->setItem(row, MsgNumber, ReadOnlyItem(QString::number(row + 1)));
    filling_ = wasFilling;
}

void SetupDialog::templateItemChanged(QTableWidget *grid, QTableWidgetItem *item) {
    // Only user edits to the text column count. Changes made by code and changes to the number or
    // key columns return here.
    if (filling_ || item->column() != MsgText)
        return;
    // Typing into the last row adds the next empty one.
    if (item->row() == grid->rowCount() - 1 && !item->text().isEmpty()) {
        filling_ = true;
        const int row = grid->rowCount();
        grid->insertRow(row);
        grid->setItem(row, MsgText, new QTableWidgetItem);
        grid->setItem(row, MsgKey, ReadOnlyItem(QString()));
        filling_ = false;
        renumberTemplateGrid(grid);
    }
}

bool SetupDialog::eventFilter(QObject *watched, QEvent *event) {
    auto *grid = qobject_cast<QTableWidget *>(watched);
    if (event->type() == QEvent::KeyPress && (grid == grd_delivery_msg || grid == grd_sawon_msg) &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Insert) {
        // Insert puts an empty row above the current one.
        const int row = std::max(grid->currentRow(), 0);
        filling_ = true;
        grid->insertRow(row);
        grid->setItem(row, MsgText, new QTableWidgetItem);
        grid->setItem(row, MsgKey, ReadOnlyItem(QString()));
        filling_ = false;
        renumberTemplateGrid(grid);
        grid->setCurrentCell(row, MsgText);
        // Returning true consumes the Insert key, so the grid does not handle it as well.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void SetupDialog::templateDoubleClicked(QTableWidget *grid, MessageList list, int row) {
    const QTableWidgetItem *key = grid->item(row, MsgKey);
    const QString number = key ? key->text() : QString();
    // A row whose key reads as "0" is taken as not yet stored. It can only be edited, and there is
    // nothing to delete.
    if (DigitsOrDefault(number, QStringLiteral("0")) == QLatin1String("0")) {
        // Not saved yet: nothing to delete, the row is edited instead.
        if (QTableWidgetItem *text = grid->item(row, MsgText))
            grid->editItem(text);
        return;
    }
    const QString question = list == MessageList::Agency ? QStringLiteral("배달대행 메세지를 삭제하시겠습니까?")
                                                         : QStringLiteral("배정직원 메세지를 삭제하시겠습니까?");
    if (!messagebox::Confirm(QStringLiteral("메세지삭제"), question, this))
        return;
    // The grid is then refilled from the database, which also replaces any unsaved typing in that
    // list.
    DeleteMessageTemplate(db_, list, number);
    templatesChanged_ = true;
    fillTemplateGrid(grid, list);
}

QStringList SetupDialog::templateLines(MessageList list) const {
    const QTableWidget *grid = templateGrid(list);
    QStringList lines;
    for (int row = 0; row < grid->rowCount(); ++row) {
        const QTableWidgetItem *item = grid->item(row, MsgText);
        // Every row is returned, including empty ones and the trailing empty row, in the order
        // shown on screen.
        lines.append(item ? item->text() : QString());
    }
    return lines;
}

void SetupDialog::btn_msg_saveClick() {
    // Both lists, the rider list also when it is not shown; failed rows are logged.
    RewriteMessageTemplates(db_, MessageList::Agency, templateLines(MessageList::Agency));
    RewriteMessageTemplates(db_, MessageList::Rider, templateLines(MessageList::Rider));
    templatesChanged_ = true;
    // Reloading brings both grids back in line with the stored rows and their keys, so a double
    // click right after saving can delete a text that was just added.
    loadTemplates();
}
