#pragma once
// A message-box presenter for tests: it shows nothing, records every box asked for and
// answers with the next queued button. Constructing it installs it; destroying it
// restores the presenter that was installed before.
//
//   FakeMessageBoxPresenter boxes;
//   boxes.setNextAnswer(QMessageBox::Yes);
//   ...code that asks a question...
//   EXPECT_EQ(boxes.calls().size(), 1);
//
// With no answer queued it presses the box's first accepting button (OK or Yes).

#include "ui_common/message_box.h"

#include <QList>
#include <QQueue>

#include <functional>

class FakeMessageBoxPresenter : public MessageBoxPresenter {
public:
    FakeMessageBoxPresenter();
    ~FakeMessageBoxPresenter() override;
    FakeMessageBoxPresenter(const FakeMessageBoxPresenter &) = delete;
    FakeMessageBoxPresenter &operator=(const FakeMessageBoxPresenter &) = delete;

    int show(const MessageBoxRequest &request) override;

    // Runs while each box is "open", before it is answered: a test can keep the event
    // loop going there as a real modal box does, and look at what happens meanwhile.
    void setWhileOpen(std::function<void(const MessageBoxRequest &)> whileOpen) { whileOpen_ = std::move(whileOpen); }

    // Queues the button the next box is answered with.
    void setNextAnswer(QMessageBox::StandardButton button) { answers_.enqueue(button); }

    const QList<MessageBoxRequest> &calls() const { return calls_; }
    const MessageBoxRequest &last() const { return calls_.last(); }
    void clear() { calls_.clear(); answers_.clear(); }

private:
    QList<MessageBoxRequest> calls_;
    QQueue<QMessageBox::StandardButton> answers_;
    MessageBoxPresenter *previous_ = nullptr;
    std::function<void(const MessageBoxRequest &)> whileOpen_;
};
