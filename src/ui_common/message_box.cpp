/*
 * Shows every message box through one replaceable presenter. The messagebox functions call
 * Present, which fills a request with the parent and the icon and buttons of the kind. Present
 * then passes the request to the installed presenter, or else to the real one that builds and runs
 * a QMessageBox. The pressed button's value comes back, and Confirm and Ask compare it with OK or
 * Yes.
 */
#include "ui_common/message_box.h"

#include <QApplication>
#include <QTabWidget>
#include <QWidget>

namespace {

// Null while no test presenter is installed; it is never owned here.
MessageBoxPresenter *installedPresenter = nullptr;

MessageBoxPresenter &RealPresenter() {
    static QMessageBoxPresenter presenter;
    return presenter;
}

int Present(BoxKind kind, const QString &caption, const QString &text, QWidget *parent) {
    MessageBoxRequest request;
    // When no window is active either, the box is shown without a parent.
    request.parent = parent ? parent : QApplication::activeWindow();
    request.caption = caption;
    request.kind = kind;
    request.icon = MessageBoxIcon(kind);
    request.buttons = MessageBoxButtons(kind);
    request.text = text;
    return CurrentMessageBoxPresenter().show(request);
}

} // namespace

std::unique_ptr<QMessageBox> BuildMessageBox(const MessageBoxRequest &request) {
    auto box = std::make_unique<QMessageBox>(request.icon, request.caption, QString(), request.buttons,
                                             request.parent.data());
    // The text is left out of the constructor and set after the format is plain, so tags in it
    // appear as characters.
    box->setTextFormat(Qt::PlainText);
    box->setText(request.text);
    // Application-modal: every window of the program is blocked until the box closes.
    box->setWindowModality(Qt::ApplicationModal);
    return box;
}

int QMessageBoxPresenter::show(const MessageBoxRequest &request) {
    const std::unique_ptr<QMessageBox> box = BuildMessageBox(request);
    box->exec();
    QAbstractButton *pressed = box->clickedButton();
    // A box closed without a button has no clicked button and yields 0, which neither Confirm nor
    // Ask accepts.
    return pressed ? static_cast<int>(box->standardButton(pressed)) : 0;
}

MessageBoxPresenter *SetMessageBoxPresenter(MessageBoxPresenter *presenter) {
    MessageBoxPresenter *previous = installedPresenter;
    installedPresenter = presenter;
    return previous;
}

MessageBoxPresenter &CurrentMessageBoxPresenter() {
    return installedPresenter ? *installedPresenter : RealPresenter();
}

QMessageBox::Icon MessageBoxIcon(BoxKind kind) {
    switch (kind) {
    case BoxKind::Info:
        return QMessageBox::Information;
    case BoxKind::Warn:
        return QMessageBox::Warning;
    case BoxKind::Error:
        return QMessageBox::Critical;
    case BoxKind::Confirm:
    case BoxKind::Ask:
        return QMessageBox::Question;
    }
    // Reached only for a value outside BoxKind.
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons MessageBoxButtons(BoxKind kind) {
    switch (kind) {
    case BoxKind::Info:
    case BoxKind::Warn:
    case BoxKind::Error:
        return QMessageBox::Ok;
    case BoxKind::Confirm:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case BoxKind::Ask:
        return QMessageBox::Yes | QMessageBox::No;
    }
    return QMessageBox::Ok;
}

QString FormCaption(const QWidget *form) {
    if (!form)
        return QString();
    const auto *pages = form->findChild<const QTabWidget *>();
    // findChild searches all descendants, so the first tab widget found may sit deep in the form,
    // and a tab widget with no pages has index -1 and gives empty.
    return pages && pages->currentIndex() >= 0 ? pages->tabText(pages->currentIndex()) : QString();
}

namespace messagebox {

void Info(const QString &caption, const QString &text, QWidget *parent) {
    Present(BoxKind::Info, caption, text, parent);
}

void Warn(const QString &caption, const QString &text, QWidget *parent) {
    Present(BoxKind::Warn, caption, text, parent);
}

void Error(const QString &caption, const QString &text, QWidget *parent) {
    Present(BoxKind::Error, caption, text, parent);
}

bool Confirm(const QString &caption, const QString &text, QWidget *parent) {
    return Present(BoxKind::Confirm, caption, text, parent) == QMessageBox::Ok;
}

bool Ask(const QString &caption, const QString &text, QWidget *parent) {
    return Present(BoxKind::Ask, caption, text, parent) == QMessageBox::Yes;
}

} // namespace messagebox
