#pragma once
// A modem played on a pseudo-terminal: the source under test opens `linkPath`, a symbolic
// link to the terminal's device. The fake answers AT commands (OK, or ERROR for AT+VCID=1 when
// told to refuse it), sends what the test asks (RING, report lines), and can be unplugged
// (the terminal closed, the link removed) and plugged in again on a fresh terminal.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSocketNotifier>
#include <QString>

#include <memory>

class FakeModem : public QObject {
    Q_OBJECT
public:
    explicit FakeModem(QString linkPath, QObject *parent = nullptr);
    ~FakeModem() override;

    bool plugIn();
    void unplug();
    void send(const QByteArray &line); // the line with CR LF
    void sendRaw(const QByteArray &bytes); // exactly these bytes
    void ring() { send("RING"); }

    bool refuseVcid = false;
    bool silent = false; // answers nothing at all
    QList<QByteArray> commands; // every command received, in order

private:
    void readMaster();

    QString linkPath_;
    int master_ = -1;
    int slave_ = -1; // held open so that the terminal never reads as hung up between opens
    std::unique_ptr<QSocketNotifier> notifier_;
    QByteArray pending_;
};
