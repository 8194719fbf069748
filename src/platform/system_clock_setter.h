#pragma once
// Setting the machine's clock. Needs a privilege the user seldom has; callers make the
// attempt and ignore its failure. Whether it is made at all is a configuration switch
// (Config::setSystemClock, off by default).

#include <QDateTime>
#include <QList>

class SystemClockSetter {
public:
    virtual ~SystemClockSetter() = default;
    // Sets the machine clock to the given instant (taken as UTC). False on failure.
    virtual bool setUtc(const QDateTime &utc) = 0;
};

// clock_settime(CLOCK_REALTIME).
class RealSystemClockSetter : public SystemClockSetter {
public:
    bool setUtc(const QDateTime &utc) override;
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
