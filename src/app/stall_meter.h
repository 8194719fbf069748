#pragma once
// StallMeter: a developer's measure of how long the event loop was kept from running.
// A timer fires every `intervalMs`; each tick notes how much later than due it came,
// and the largest lateness is kept. It costs one short timer event per interval and is
// only made when QUENBYPC_STALL_METER is set (a long run's check reads the figure).

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class StallMeter : public QObject {
    Q_OBJECT
public:
    explicit StallMeter(int intervalMs = 50, QObject *parent = nullptr);

    // The largest lateness seen so far, in milliseconds.
    qint64 largestMs() const { return largestMs_; }
    // Ticks seen so far.
    qint64 ticks() const { return ticks_; }
    // The largest lateness so far, which then starts again from zero (a check that wants
    // the start-up apart from the work that follows).
    qint64 takeLargest();

    // A meter when QUENBYPC_STALL_METER is set, else none. The setting's value, when a
    // number, is the interval in milliseconds.
    static StallMeter *fromEnvironment(QObject *parent);

signals:
    // A lateness larger than any before it.
    void newLargest(qint64 ms);

private:
    void tick();

    QTimer timer_;
    QElapsedTimer clock_;
    int intervalMs_;
    qint64 due_ = 0;
    qint64 largestMs_ = 0;
    qint64 ticks_ = 0;
};
