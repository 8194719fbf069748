#pragma once
// The deposit balance of the main window's summary row: the caption "예치금잔액:" and the
// amount (lbl_delivery_money) side by side. A click on either asks the agency for the
// current balance.

#include <QWidget>

class QLabel;

class DepositBalanceLabel : public QWidget {
    Q_OBJECT
public:
    explicit DepositBalanceLabel(QWidget *parent = nullptr);

    QLabel *caption() const { return caption_; }
    // The amount in won as the agency last reported it.
    QLabel *amount() const { return amount_; }

signals:
    void balanceRequested();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QLabel *caption_;
    QLabel *amount_;
};
