#pragma once
// Stand-ins for the platform services, so that tests neither lock the working folder
// nor set the machine's clock.

#include "platform/single_instance.h"
#include "platform/system_clock_setter.h"
#include "platform/url_opener.h"

#include <QDateTime>
#include <QList>

// For tests: the lock is a flag shared by the fakes that point at the same bool, so
// two fakes act as two copies of the program.
class FakeSingleInstance : public SingleInstance {
public:
    explicit FakeSingleInstance(bool *heldBySomeone) : held_(heldBySomeone) {}
    bool isHeld() override { return *held_; }
    bool acquire() override {
        if (mine_)
            return true;
        if (*held_)
            return false;
        *held_ = mine_ = true;
        return true;
    }

private:
    bool *held_;
    bool mine_ = false;
};

// Records every request and answers as told; the machine's clock is left alone.
class FakeSystemClockSetter : public SystemClockSetter {
public:
    bool setUtc(const QDateTime &utc) override {
        calls_.append(utc);
        return succeed_;
    }
    void setSucceed(bool succeed) { succeed_ = succeed; }
    const QList<QDateTime> &calls() const { return calls_; }

private:
    QList<QDateTime> calls_;
    bool succeed_ = true;
};

// Records every address handed to the browser; answers as told.
class FakeUrlOpener : public UrlOpener {
public:
    bool openUrl(const QUrl &url) override {
        opened_.append(url);
        return succeed_;
    }
    void setSucceed(bool succeed) { succeed_ = succeed; }
    const QList<QUrl> &opened() const { return opened_; }

private:
    QList<QUrl> opened_;
    bool succeed_ = true;
};
