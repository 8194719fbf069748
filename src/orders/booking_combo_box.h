#pragma once
// The pick-only booking list, which fills itself afresh each time it is dropped down.

#include <QComboBox>

class BookingComboBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    void showPopup() override {
        emit aboutToDropDown();
        QComboBox::showPopup();
    }

signals:
    void aboutToDropDown();
};
