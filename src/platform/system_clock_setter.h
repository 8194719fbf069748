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

