#pragma once
// Modal message boxes by kind, as every window of the program shows them, behind a
// presenter seam so that tests answer the boxes without a person.
//
// Kinds: 1 information/OK, 2 warning/OK, 3 error/OK, 4 question/OK+Cancel,
// 5 question/Yes+No (Yes+No+Cancel in ShowFormMessageBox). Any other kind shows nothing
// and returns 0.
//
// The result is the QMessageBox::StandardButton value of the button pressed
// (QMessageBox::Ok, Cancel, Yes, No), or 0 (QMessageBox::NoButton) when nothing was
// shown or the box was closed without a button.

#include <QMessageBox>
#include <QPointer>
#include <QString>

#include <memory>

class QWidget;

// Everything a presenter needs to show one box.
struct MessageBoxRequest {
    QPointer<QWidget> parent;
    QString caption;
    int kind = 0;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QString text;
};

class MessageBoxPresenter {
public:
    virtual ~MessageBoxPresenter() = default;
    // Shows the box modally and returns the StandardButton value pressed.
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

// Icon and buttons of a kind; false for an unknown kind. `withCancel` gives kind 5
// its Cancel button (the form variant).
bool MessageBoxLayout(int kind, bool withCancel, QMessageBox::Icon &icon,
                      QMessageBox::StandardButtons &buttons);

// A box over the active window with the given caption.
int ShowMessageBox(const QString &caption, int kind, const QString &text);

// A box over `parent` through the given presenter (a window that was handed its
// presenter); 0 for an unknown kind.
int ShowMessageBox(MessageBoxPresenter &boxes, QWidget *parent, const QString &caption, int kind,
                   const QString &text);

// A box over the form; the caption is that of the current page of the form's first
// tab widget, empty when the form has none.
int ShowFormMessageBox(QWidget *form, int kind, const QString &text);
