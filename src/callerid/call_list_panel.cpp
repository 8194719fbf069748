/*
 * Shows incoming calls in a table and keeps rows_ beside it, one entry per grid row, holding the
 * row's call or nothing. Every insertion or removal is applied to both, so a row number indexes
 * the grid and rows_ alike. A caller-ID message is parsed, recorded with the clock's time, listed
 * and announced through callRang. An idle order form may then take the call at once, which clears
 * its row. Double-clicks and the select button pass a row to SelectCall, which clears the row only
 * when the form accepts the call.
 */
#include "callerid/call_list_panel.h"

#include "ui_common/plain_text.h"

#include "core/clock.h"
#include "ui_common/grid_items.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

CallListPanel::CallListPanel(LocalTables &tables, const Clock &clock, CallTarget &orderForm, QWidget *parent)
    : QWidget(parent), tables_(tables), clock_(clock), orderForm_(orderForm) {
    setObjectName(QStringLiteral("pnl_tel_list"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    grid_tel_list = new QTableWidget(1, ColumnCount, this);
    grid_tel_list->setObjectName(QStringLiteral("grid_tel_list"));
    grid_tel_list->setAccessibleName(QStringLiteral("전화 수신 목록"));
    grid_tel_list->setHorizontalHeaderLabels({QStringLiteral("일자"), QStringLiteral("시간"), QStringLiteral("전화번호"),
                                              QStringLiteral("주소"), QStringLiteral("주소1"), QStringLiteral("주소2"),
                                              QStringLiteral("주소3"), QStringLiteral("고객번호"), QStringLiteral("X"),
                                              QStringLiteral("Y"), QStringLiteral("메모")});
    // The date, the time, the number and the address are shown; the rest is what the
    // order form takes.
    for (int c = Addr1; c < ColumnCount; ++c)
        grid_tel_list->setColumnHidden(c, true);
    grid_tel_list->setColumnHidden(Date, true);
    grid_tel_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_tel_list->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_tel_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_tel_list->verticalHeader()->setVisible(false);
    // The row height is the font's line height plus six pixels.
    grid_tel_list->verticalHeader()->setDefaultSectionSize(grid_tel_list->fontMetrics().height() + 6);
    grid_tel_list->horizontalHeader()->setStretchLastSection(false);
    // Address takes the width left after the fixed time and number columns.
    grid_tel_list->horizontalHeader()->setSectionResizeMode(Address, QHeaderView::Stretch);
    grid_tel_list->setColumnWidth(Time, 48);
    grid_tel_list->setColumnWidth(Phone, 110);
    layout->addWidget(grid_tel_list, 1);
    // The grid starts with one empty row, so rows_ starts with one empty entry to match.
    rows_.append(std::nullopt);
    for (int c = 0; c < ColumnCount; ++c)
        grid_tel_list->setItem(0, c, GridTextItem(QString(), false));

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(2);
    btn_tellist_select = new QPushButton(QStringLiteral("선 택"), this);
    btn_tellist_select->setObjectName(QStringLiteral("btn_tellist_select"));
    btn_tellist_select->setAccessibleName(QStringLiteral("선택한 전화를 주문 입력으로"));
    btn_tel_del = new QPushButton(QStringLiteral("목록삭제"), this);
    btn_tel_del->setObjectName(QStringLiteral("btn_tel_del"));
    btn_tel_del->setAccessibleName(QStringLiteral("목록삭제"));
    buttons->addWidget(btn_tellist_select);
    buttons->addWidget(btn_tel_del);
    layout->addLayout(buttons);

    connect(btn_tellist_select, &QPushButton::clicked, this, &CallListPanel::btn_tellist_selectClick);
    connect(btn_tel_del, &QPushButton::clicked, this, &CallListPanel::btn_tel_delClick);
    connect(grid_tel_list, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { SelectCall(row); });
}

void CallListPanel::Multicid1CidMsgRx(const QString &cidMsg, qint16 blockNum) {
    // Messages that ReadCallerIdEvent turns into no report are dropped.
    if (const std::optional<CallerIdReport> report = ReadCallerIdEvent(cidMsg, blockNum))
        HandleIncomingCall(*report);
}

void CallListPanel::HandleIncomingCall(const CallerIdReport &report) {
    const std::optional<IncomingCall> call = RecordIncomingCall(tables_, report, clock_.now());
    // Nothing is listed or announced when RecordIncomingCall returns nothing.
    if (!call)
        return;
    const int row = addCall(*call);
    emit callRang(*call);
    // The call is listed and announced before the form is offered it; a busy form leaves it
    // listed.
    if (orderForm_.takeCallIfIdle(*call))
        clearRow(row);
}

int CallListPanel::addCall(const IncomingCall &call) {
    int row = 0;
    // A full list gives up its oldest calls (TELLIST still holds them).
    while (rows_.size() >= kMaxRows) {
        grid_tel_list->removeRow(0);
        rows_.removeFirst();
    }
    // An empty list first gets its single row back, and the call goes into row 0.
    if (rows_.isEmpty()) {
        grid_tel_list->insertRow(0);
        rows_.append(std::nullopt);
    } else if (rows_.size() != 1 || rows_.constFirst().has_value()) {
        // The first row holds a call: a new row at the end.
        row = grid_tel_list->rowCount();
        grid_tel_list->insertRow(row);
        rows_.append(std::nullopt);
    }
    rows_[row] = call;
    showCall(row, call);
    return row;
}

void CallListPanel::showCall(int row, const IncomingCall &call) {
    const QStringList cells{call.at.toString(QStringLiteral("yyyy-MM-dd")),
                            call.at.toString(QStringLiteral("HH:mm")),
                            call.phone,
                            call.joinedAddress(),
                            call.addr1,
                            call.addr2,
                            call.addr3,
                            call.customerNo,
                            call.x,
                            call.y,
                            call.memo};
    for (int c = 0; c < ColumnCount; ++c)
        grid_tel_list->setItem(row, c, GridTextItem(cells.at(c), false));
    // The tooltip on the number shows the whole joined address.
    grid_tel_list->item(row, Phone)->setToolTip(PlainToolTip(call.joinedAddress()));
}

void CallListPanel::clearRow(int row) {
    // An out-of-range row, including -1, changes nothing.
    if (row < 0 || row >= grid_tel_list->rowCount())
        return;
    // With more than one row, the row leaves both the grid and rows_. The last remaining row is
    // blanked instead, keeping at least one row.
    if (grid_tel_list->rowCount() > 1) {
        grid_tel_list->removeRow(row);
        rows_.removeAt(row);
        return;
    }
    rows_[row] = std::nullopt;
    for (int c = 0; c < ColumnCount; ++c)
        grid_tel_list->setItem(row, c, GridTextItem(QString(), false));
}

QList<IncomingCall> CallListPanel::calls() const {
    QList<IncomingCall> out;
    for (const std::optional<IncomingCall> &row : rows_)
        if (row)
            out.append(*row);
    return out;
}

std::optional<IncomingCall> CallListPanel::callAt(int row) const {
    if (row < 0 || row >= rows_.size())
        return std::nullopt;
    // Gives nothing for an empty row as well as for an out-of-range one.
    return rows_.at(row);
}

int CallListPanel::rowCount() const { return grid_tel_list->rowCount(); }

int CallListPanel::selectedRow() const {
    const QList<QTableWidgetSelectionRange> ranges = grid_tel_list->selectedRanges();
    // The top row of the first selection wins; without a selection the current row is used, which
    // is -1 when there is none.
    if (!ranges.isEmpty())
        return ranges.first().topRow();
    return grid_tel_list->currentRow();
}

void CallListPanel::btn_tellist_selectClick() {
    const int row = selectedRow();
    // Without a selection, row 0 is used; SelectCall ignores it when it is empty.
    SelectCall(row < 0 ? 0 : row);
}

void CallListPanel::btn_tel_delClick() {
    const int row = selectedRow();
    // With no row selected, nothing is removed.
    if (row >= 0)
        clearRow(row);
}

void CallListPanel::SelectCall(int row) {
    const std::optional<IncomingCall> call = callAt(row);
    // Empty rows and calls without a number are not handed to the form.
    if (!call || call->phone.isEmpty())
        return;
    // A form that takes no input now (a submission on its way) keeps the call listed.
    if (orderForm_.takeCall(*call))
        clearRow(row);
}
