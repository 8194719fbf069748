#pragma once
// Fires once on every change of minute of the program's clock, like a wall clock's
// minute hand: the main window's minute tasks hang on it.

#include <QObject>
#include <QTimer>

class Clock;

class MinuteClock : public QObject {
    Q_OBJECT
public:
    explicit MinuteClock(const Clock &clock, QObject *parent = nullptr);

    void start();
    void stop();
    bool isActive() const { return timer_.isActive(); }

    // Milliseconds from the given time of day to the start of its next minute (1..60000).
    static int msToNextMinute(int msOfMinute);

signals:
    void minuteChanged();

private:
    void arm();

    const Clock &clock_;
    QTimer timer_;
};
