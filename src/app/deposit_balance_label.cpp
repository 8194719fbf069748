/*
 * Builds a two-label strip showing the deposit balance and turns a left-button click anywhere on
 * it into balanceRequested. The press is accepted so the release comes back to this widget, and
 * the signal fires only when the release lands inside it.
 */
#include "app/deposit_balance_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

namespace {
const QString kCaption = QStringLiteral("예치금잔액:");
const QString kTip = QStringLiteral("남은 배달대행 예치금이 다른 경우 클릭하세요.");
} // namespace

DepositBalanceLabel::DepositBalanceLabel(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("pnl_delivery_money"));
    setAccessibleName(QStringLiteral("예치금잔액"));
    setAccessibleDescription(kTip);
    setToolTip(kTip);
    setCursor(Qt::PointingHandCursor);

    caption_ = new QLabel(kCaption, this);
    caption_->setObjectName(QStringLiteral("lbl_delivery_money_caption"));
    caption_->setAccessibleName(kCaption);
    amount_ = new QLabel(QStringLiteral("0"), this);
    amount_->setObjectName(QStringLiteral("lbl_delivery_money"));
    // Plain text, so whatever the server sends is never read as rich text.
    amount_->setTextFormat(Qt::PlainText); // the amount the dispatch server gives
    amount_->setAccessibleName(QStringLiteral("예치금잔액"));
    amount_->setToolTip(kTip);
    caption_->setToolTip(kTip);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(caption_);
    row->addWidget(amount_);
}

// The labels do not take mouse presses, so a press on either arrives here.
void DepositBalanceLabel::mousePressEvent(QMouseEvent *event) {
    // Accepting the left press makes this widget the mouse grabber, so the matching release is
    // delivered here.
    if (event->button() == Qt::LeftButton)
        event->accept();
    else
        QWidget::mousePressEvent(event);
}

void DepositBalanceLabel::mouseReleaseEvent(QMouseEvent *event) {
    // A release after dragging out of the widget, or from another button, emits nothing and goes
    // to QWidget.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        event->accept();
        emit balanceRequested();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}
