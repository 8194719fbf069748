#pragma once
// Modal message boxes as every window of the program shows them, behind a presenter seam
// so that tests answer the boxes without a person.
//
// A window names what it shows: messagebox::info / warn / error (OK), confirm (OK and
// Cancel) or ask (Yes and No). Every box goes through the installed presenter, over the
// given window or, without one, over the active window.

#include <QMessageBox>
#include <QPointer>
#include <QString>

#include <memory>

class QWidget;

// The kinds of box, by icon and buttons.
enum class BoxKind {
    Info = 1,    // information, OK
    Warn = 2,    // warning, OK
    Error = 3,   // error, OK
    Confirm = 4, // question, OK and Cancel
    Ask = 5,     // question, Yes and No
};

// Everything a presenter needs to show one box.
struct MessageBoxRequest {
    QPointer<QWidget> parent;
    QString caption;
    BoxKind kind = BoxKind::Info;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QString text;
};

class MessageBoxPresenter {
public:
    virtual ~MessageBoxPresenter() = default;
    // Shows the box modally and returns the QMessageBox::StandardButton value pressed
    // (0, QMessageBox::NoButton, when the box was closed without a button).
    virtual int show(const MessageBoxRequest &request) = 0;
};

// The box the real presenter shows, not yet shown. Its text is plain text: a box often
// carries a server's words (a refused login, a refused request).
std::unique_ptr<QMessageBox> BuildMessageBox(const MessageBoxRequest &request);

// The real presenter: a QMessageBox over the parent.
class QMessageBoxPresenter : public MessageBoxPresenter {
public:
    int show(const MessageBoxRequest &request) override;
};

// Installs the presenter every box goes through; nullptr restores the real one.
// Returns the one installed before (nullptr: the real one). The caller keeps ownership.
MessageBoxPresenter *SetMessageBoxPresenter(MessageBoxPresenter *presenter);
MessageBoxPresenter &CurrentMessageBoxPresenter();

// The icon and buttons of a kind.
QMessageBox::Icon MessageBoxIcon(BoxKind kind);
QMessageBox::StandardButtons MessageBoxButtons(BoxKind kind);

// The caption of a form's boxes: the title of the current page of the form's first tab
// widget, empty when the form has none.
QString FormCaption(const QWidget *form);

namespace messagebox {

void Info(const QString &caption, const QString &text, QWidget *parent = nullptr);
void Warn(const QString &caption, const QString &text, QWidget *parent = nullptr);
void Error(const QString &caption, const QString &text, QWidget *parent = nullptr);
// True when OK was pressed; Cancel or closing the box is false.
bool Confirm(const QString &caption, const QString &text, QWidget *parent = nullptr);
// True when Yes was pressed; No or closing the box is false.
bool Ask(const QString &caption, const QString &text, QWidget *parent = nullptr);

} // namespace messagebox
