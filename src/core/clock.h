#pragma once
// The program's one source of "now": Korean time, whatever the PC's zone, shifted by
// the offset learnt from the agency's servers. The machine's clock is never touched here.

#include <QDateTime>
#include <QTimeZone>

class Clock {
public:
    virtual ~Clock() = default;

    // Korea Standard Time (Asia/Seoul, or UTC+9 where the zone database is missing).
    static QTimeZone korea();

    // Current Korean time, corrected by the server offset.
    QDateTime now() const;
    QDate today() const { return now().date(); }
    // The machine's own clock in Korean time, without the server offset.
    QDateTime machineNow() const { return systemNow().toTimeZone(korea()); }

    // Learns the offset so that now() reads the given server time at this instant.
    // The server time is Korean time, given without a zone.
    void setServerTime(const QDateTime &serverKoreanTime);
    qint64 offsetMs() const { return offsetMs_; }
    void setOffsetMs(qint64 ms) { offsetMs_ = ms; }

protected:
    // The machine's current instant; tests override it.
    virtual QDateTime systemNow() const;

private:
    qint64 offsetMs_ = 0;
};

// A clock whose machine time is set by hand, for tests and tools.
class ManualClock : public Clock {
public:
    explicit ManualClock(const QDateTime &start) : instant_(start) {}
    // Sets the machine time from a Korean wall-clock time.
    void setKoreanTime(const QDateTime &local);
    void advanceMs(qint64 ms) { instant_ = instant_.addMSecs(ms); }

protected:
    QDateTime systemNow() const override { return instant_; }

private:
    QDateTime instant_;
};
