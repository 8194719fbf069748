#include "ui_common/message_box.h"

#include <QApplication>
#include <QTabWidget>
#include <QWidget>

namespace {

MessageBoxPresenter *installedPresenter = nullptr;

MessageBoxPresenter &realPresenter() {
    static QMessageBoxPresenter presenter;
    return presenter;
}

int present(MessageBoxPresenter &boxes, QWidget *parent, const QString &caption, int kind, bool withCancel,
            const QString &text) {
    MessageBoxRequest request;
    if (!MessageBoxLayout(kind, withCancel, request.icon, request.buttons))
        return 0;
    request.parent = parent;
    request.caption = caption;
    request.kind = kind;
    request.text = text;
    return boxes.show(request);
}

} // namespace

std::unique_ptr<QMessageBox> BuildMessageBox(const MessageBoxRequest &request) {
    auto box = std::make_unique<QMessageBox>(request.icon, request.caption, QString(), request.buttons,
                                             request.parent.data());
    box->setTextFormat(Qt::PlainText);
    box->setText(request.text);
    box->setWindowModality(Qt::ApplicationModal);
    return box;
}

int QMessageBoxPresenter::show(const MessageBoxRequest &request) {
    const std::unique_ptr<QMessageBox> box = BuildMessageBox(request);
    box->exec();
    QAbstractButton *pressed = box->clickedButton();
    return pressed ? static_cast<int>(box->standardButton(pressed)) : 0;
}

MessageBoxPresenter *SetMessageBoxPresenter(MessageBoxPresenter *presenter) {
    MessageBoxPresenter *previous = installedPresenter;
    installedPresenter = presenter;
    return previous;
}

MessageBoxPresenter &CurrentMessageBoxPresenter() {
    return installedPresenter ? *installedPresenter : realPresenter();
}

bool MessageBoxLayout(int kind, bool withCancel, QMessageBox::Icon &icon,
                      QMessageBox::StandardButtons &buttons) {
    switch (kind) {
    case 1:
        icon = QMessageBox::Information;
        buttons = QMessageBox::Ok;
        return true;
    case 2:
        icon = QMessageBox::Warning;
        buttons = QMessageBox::Ok;
        return true;
    case 3:
        icon = QMessageBox::Critical;
        buttons = QMessageBox::Ok;
        return true;
    case 4:
        icon = QMessageBox::Question;
        buttons = QMessageBox::Ok | QMessageBox::Cancel;
        return true;
    case 5:
        icon = QMessageBox::Question;
        buttons = QMessageBox::Yes | QMessageBox::No;
        if (withCancel)
            buttons |= QMessageBox::Cancel;
        return true;
    default:
        return false;
    }
}

int ShowMessageBox(const QString &caption, int kind, const QString &text) {
    return present(CurrentMessageBoxPresenter(), QApplication::activeWindow(), caption, kind, false, text);
}

int ShowMessageBox(MessageBoxPresenter &boxes, QWidget *parent, const QString &caption, int kind,
                   const QString &text) {
    return present(boxes, parent, caption, kind, false, text);
}

int ShowFormMessageBox(QWidget *form, int kind, const QString &text) {
    QString caption;
    if (form) {
        if (auto *pages = form->findChild<QTabWidget *>(); pages && pages->currentIndex() >= 0)
            caption = pages->tabText(pages->currentIndex());
    }
    return present(CurrentMessageBoxPresenter(), form, caption, kind, true, text);
}
