#pragma once
// A voice/data modem with caller ID on a serial port. On open it switches the caller-ID
// report on (AT+VCID=1, or AT#CID=1 on modems that refuse the first), then reads the lines the
// modem sends between rings. A report is a block of "DATE = MMDD", "TIME = HHMM" and
// "NMBR = <number>" lines (some modems write "NMBR: <number>"), or one line of the raw message
// as hexadecimal ("MESG = 80...", or the hexadecimal alone); its number raises the call on
// line 0 of block 0. The modem's own lines (RING, echoes, result codes) are ignored; the
// first line of each kind that is none of these goes to the information log, so a modem
// that reports in a format this reader does not know is noticed. When the device goes away
// the port is closed and opened again after a pause that doubles up to a limit.

#include "callerid/caller_id_source.h"

#include <QByteArray>
#include <QSerialPort>
#include <QSet>
#include <QTimer>

#include <optional>

class ModemCallerId : public CallerIdSource {
    Q_OBJECT
public:
    struct Options {
        QString port;              // a device name (ttyACM0) or path
        int speed = 115200;
        int reopenFirstMs = 1000;  // the first pause before opening again
        int reopenMaxMs = 30000;   // the longest pause
        int answerTimeoutMs = 3000; // how long an AT command may go unanswered
    };

    explicit ModemCallerId(Options options, QObject *parent = nullptr);
    ~ModemCallerId() override;

    void start() override;

    enum class Stage { Closed, SwitchingOn, SwitchingOnFallback, Listening };
    Stage stage() const { return stage_; }
    // The command that switched the report on ("AT+VCID=1" or "AT#CID=1"); empty before.
    QString reportCommand() const { return reportCommand_; }
    // The pause before the next attempt to open, after a failure.
    int nextReopenMs() const { return reopenMs_; }

    // The number of a caller-ID line, when the line is one that carries it.
    static std::optional<QString> numberOfReportLine(const QByteArray &line);
    // The number in a raw caller-ID message given as hexadecimal (single or multiple data
    // message format); nothing when the text is not such a message.
    static std::optional<QString> numberOfRawMessage(const QByteArray &hex);
    // The kind of a line that is neither a report this reader knows nor one of the modem's
    // own lines ("key XYZ", "word XYZ", "raw message", "other"); nothing for a known line.
    static std::optional<QString> unknownReportKind(const QByteArray &line);

private:
    void open();
    void lost(const QString &why);
    void readLines();
    void handleLine(const QByteArray &line);
    void send(const QByteArray &command);
    void answerTimedOut();

    Options options_;
    QSerialPort port_;
    QTimer reopenTimer_;
    QTimer answerTimer_;
    QByteArray buffer_;
    Stage stage_ = Stage::Closed;
    QString reportCommand_;
    int reopenMs_ = 0;
    QSet<QString> unknownKinds_; // kinds of unknown line already logged
};
