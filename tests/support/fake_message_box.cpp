/*
 * Installs itself on construction and restores the previous presenter on destruction, so nested
 * fakes unwind in scope order.
 */
#include "support/fake_message_box.h"

FakeMessageBoxPresenter::FakeMessageBoxPresenter() : previous_(SetMessageBoxPresenter(this)) {}

FakeMessageBoxPresenter::~FakeMessageBoxPresenter() {
    SetMessageBoxPresenter(previous_);
}

int FakeMessageBoxPresenter::show(const MessageBoxRequest &request) {
    calls_.append(request);
    if (whileOpen_)
        whileOpen_(request);
    // A queued answer is used even if the box lacks that button; otherwise OK is tried before Yes,
    // and neither gives 0.
    if (!answers_.isEmpty())
        return static_cast<int>(answers_.dequeue());
    if (request.buttons.testFlag(QMessageBox::Ok))
        return static_cast<int>(QMessageBox::Ok);
    if (request.buttons.testFlag(QMessageBox::Yes))
        return static_cast<int>(QMessageBox::Yes);
    return 0;
}
