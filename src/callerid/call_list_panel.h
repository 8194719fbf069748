#pragma once
// The call intake and the call list of the main window ("전화 수신").
//
// Every call the caller-ID source reports is read (Multicid1CidMsgRx), recorded with its
// customer (call_intake.h) and listed, oldest first; when the order form is idle it takes
// the call at once and the call leaves the list. The grid always shows at least one row:
// a new call goes into that row while it is empty, otherwise into a row added at the end.
// A listed call is taken into the order form by double-clicking its row or by "선 택"
// (the selected row, else the first); "목록삭제" removes the selected row. The list lives
// on the screen only and keeps the newest kMaxRows calls; TELLIST keeps every call.

#include "customers/call_intake.h"

#include <QList>
#include <QWidget>

#include <optional>

class Clock;
class LocalTables;
class QPushButton;
class QTableWidget;

class CallListPanel : public QWidget {
    Q_OBJECT
public:
    // The tables, the clock and the order form must outlive the panel.
    CallListPanel(LocalTables &tables, const Clock &clock, CallTarget &orderForm, QWidget *parent = nullptr);

    // The most rows the list keeps: a new call beyond them drops the oldest.
    static constexpr int kMaxRows = 200;

    // The grid's columns, in order.
    enum Column { Date, Time, Phone, Address, Addr1, Addr2, Addr3, CustomerNo, X, Y, Memo, ColumnCount };

    // The calls listed, in row order (an empty row is not a call).
    QList<IncomingCall> calls() const;
    std::optional<IncomingCall> callAt(int row) const;
    int rowCount() const;

public slots:
    // The caller-ID event: numbers of 8 characters or fewer are ignored.
    void Multicid1CidMsgRx(const QString &cidMsg, qint16 blockNum);
    // Records the call, lists it and, when the order form is idle, fills the form with it.
    void HandleIncomingCall(const CallerIdReport &report);
    // "선 택": the selected row (the first when none is selected) goes to the order form.
    void btn_tellist_selectClick();
    // "목록삭제": the selected row is removed.
    void btn_tel_delClick();
    // Takes the row's call into the order form, when the row holds one.
    void SelectCall(int row);

signals:
    // A call was taken in (recorded and listed): the window announces the ring.
    void callRang(const IncomingCall &call);

private:
    int addCall(const IncomingCall &call);
    // Empties the row, and removes it when the list has more than one row.
    void clearRow(int row);
    void showCall(int row, const IncomingCall &call);
    int selectedRow() const;

    LocalTables &tables_;
    const Clock &clock_;
    CallTarget &orderForm_;
    QTableWidget *grid_tel_list;
    QPushButton *btn_tellist_select;
    QPushButton *btn_tel_del;
    QList<std::optional<IncomingCall>> rows_; // beside the grid's rows; nothing for an empty row
};
