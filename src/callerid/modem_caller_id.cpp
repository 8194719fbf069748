#include "callerid/modem_caller_id.h"

#include "core/logs.h"

#include <QRegularExpression>

#include <cctype>

namespace {

// A modem line longer than this is noise; the buffer is dropped rather than grown.
constexpr qsizetype kMaxModemLine = 512;

const QByteArray kVcid = QByteArrayLiteral("AT+VCID=1");
const QByteArray kCid = QByteArrayLiteral("AT#CID=1");

bool IsHex(const QByteArray &s) {
    for (char c : s)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    return !s.isEmpty();
}

// The printable part of a number field; a modem may pad it or send a marker such as "O"
// (out of area) or "P" (private), which the caller of the source sees as a short number.
QString CleanNumber(const QByteArray &raw) {
    QString n = QString::fromLatin1(raw).trimmed();
    n.remove(QRegularExpression(QStringLiteral("[^0-9A-Za-z+\\-() ]")));
    return n.trimmed().left(CallerIdSource::kNumberWidth);
}

// Where the key of a "KEY = value" (or "KEY: value") line ends; -1 for a line without one.
qsizetype KeySeparator(const QByteArray &line) {
    for (qsizetype i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '=' || c == ':')
            return i;
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != ' ')
            return -1;
    }
    return -1;
}

// The keys of a formatted report that carry no number, and the modem's own lines.
bool IsKnownKey(const QByteArray &key) {
    static const QList<QByteArray> keys{"DATE", "TIME", "NAME", "NMBR", "MESG", "DDN_NMBR", "DDN"};
    return keys.contains(key);
}

bool IsModemLine(const QByteArray &upper) {
    static const QList<QByteArray> lines{"RING", "OK", "ERROR", "NO CARRIER", "BUSY", "NO DIALTONE", "NO ANSWER",
                                         "0", "1", "2", "3", "4", "6", "7", "8"};
    return lines.contains(upper) || upper.startsWith("AT") || upper.startsWith("CONNECT");
}

// Kinds of unknown report a modem may send, each logged once; no more are remembered.
constexpr qsizetype kMaxUnknownKinds = 32;

} // namespace

ModemCallerId::ModemCallerId(Options options, QObject *parent)
    : CallerIdSource(parent), options_(std::move(options)) {
    reopenMs_ = options_.reopenFirstMs;
    reopenTimer_.setSingleShot(true);
    answerTimer_.setSingleShot(true);
    connect(&reopenTimer_, &QTimer::timeout, this, &ModemCallerId::open);
    connect(&answerTimer_, &QTimer::timeout, this, &ModemCallerId::answerTimedOut);
    connect(&port_, &QSerialPort::readyRead, this, &ModemCallerId::readLines);
    connect(&port_, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) {
        // Only a lost device (or a failed read) ends the session; a timeout is not an error here.
        if (stage_ != Stage::Closed &&
            (e == QSerialPort::ResourceError || e == QSerialPort::ReadError || e == QSerialPort::PermissionError))
            lost(port_.errorString());
    });
}

ModemCallerId::~ModemCallerId() {
    if (port_.isOpen())
        port_.close();
}

void ModemCallerId::start() { open(); }

void ModemCallerId::open() {
    if (port_.isOpen())
        port_.close();
    port_.setPortName(options_.port);
    port_.setBaudRate(options_.speed);
    port_.setDataBits(QSerialPort::Data8);
    port_.setParity(QSerialPort::NoParity);
    port_.setStopBits(QSerialPort::OneStop);
    port_.setFlowControl(QSerialPort::NoFlowControl);
    buffer_.clear();
    if (!port_.open(QIODevice::ReadWrite)) {
        const QString why = port_.errorString();
        stage_ = Stage::Closed;
        setStatus(QStringLiteral("발신자 표시 모뎀(%1)을 열 수 없습니다. %2초 뒤 다시 연결합니다.")
                      .arg(options_.port)
                      .arg((reopenMs_ + 999) / 1000));
        WriteInfoLog(QStringLiteral("CallerId: cannot open %1: %2").arg(options_.port, why));
        reopenTimer_.start(reopenMs_);
        reopenMs_ = qMin(reopenMs_ * 2, options_.reopenMaxMs);
        return;
    }
    reopenMs_ = options_.reopenFirstMs;
    stage_ = Stage::SwitchingOn;
    reportCommand_.clear();
    setStatus(QStringLiteral("발신자 표시 모뎀(%1) 준비 중").arg(options_.port));
    send(kVcid);
}

void ModemCallerId::lost(const QString &why) {
    answerTimer_.stop();
    stage_ = Stage::Closed;
    // Closing from inside the port's own signal is safe for QSerialPort, but later is simpler.
    QTimer::singleShot(0, this, [this] {
        if (stage_ == Stage::Closed && port_.isOpen())
            port_.close();
    });
    setStatus(QStringLiteral("발신자 표시 모뎀(%1) 연결이 끊겼습니다. %2초 뒤 다시 연결합니다.")
                  .arg(options_.port)
                  .arg((reopenMs_ + 999) / 1000));
    WriteInfoLog(QStringLiteral("CallerId: lost %1: %2").arg(options_.port, why));
    reopenTimer_.start(reopenMs_);
    reopenMs_ = qMin(reopenMs_ * 2, options_.reopenMaxMs);
}

void ModemCallerId::send(const QByteArray &command) {
    port_.write(command + '\r');
    answerTimer_.start(options_.answerTimeoutMs);
}

void ModemCallerId::answerTimedOut() {
    if (stage_ == Stage::SwitchingOn) {
        stage_ = Stage::SwitchingOnFallback;
        send(kCid);
    } else if (stage_ == Stage::SwitchingOnFallback) {
        // Neither command was answered: listen anyway, a modem may still report.
        stage_ = Stage::Listening;
        setStatus(QStringLiteral("발신자 표시 모뎀(%1)이 발신자 표시 명령에 응답하지 않습니다.").arg(options_.port));
    }
}

void ModemCallerId::readLines() {
    buffer_ += port_.readAll();
    for (;;) {
        qsizetype end = -1;
        for (qsizetype i = 0; i < buffer_.size(); ++i)
            if (buffer_[i] == '\r' || buffer_[i] == '\n') {
                end = i;
                break;
            }
        if (end < 0)
            break;
        const QByteArray line = buffer_.left(end).trimmed();
        buffer_.remove(0, end + 1);
        if (!line.isEmpty())
            handleLine(line);
    }
    if (buffer_.size() > kMaxModemLine)
        buffer_.clear();
}

void ModemCallerId::handleLine(const QByteArray &line) {
    if (stage_ == Stage::SwitchingOn || stage_ == Stage::SwitchingOnFallback) {
        const bool ok = line == "OK" || line == "0";
        const bool refused = line == "ERROR" || line == "4";
        if (ok) {
            answerTimer_.stop();
            reportCommand_ = QString::fromLatin1(stage_ == Stage::SwitchingOn ? kVcid : kCid);
            stage_ = Stage::Listening;
            setStatus(QStringLiteral("발신자 표시 모뎀(%1) 연결됨").arg(options_.port));
            return;
        }
        if (refused) {
            answerTimer_.stop();
            if (stage_ == Stage::SwitchingOn) {
                stage_ = Stage::SwitchingOnFallback;
                send(kCid);
            } else {
                stage_ = Stage::Listening;
                setStatus(QStringLiteral("발신자 표시 모뎀(%1)이 발신자 표시를 켜지 못했습니다.").arg(options_.port));
                WriteInfoLog(QStringLiteral("CallerId: %1 refused both caller-ID commands").arg(options_.port));
            }
            return;
        }
    }
    if (const auto number = numberOfReportLine(line)) {
        emit cidMsgRx(makeCidMsg(0, *number), 0);
        return;
    }
    // A report this reader does not know would otherwise vanish while the status says all
    // is well: the first of each kind goes to the log.
    if (const auto kind = unknownReportKind(line);
        kind && !unknownKinds_.contains(*kind) && unknownKinds_.size() < kMaxUnknownKinds) {
        unknownKinds_.insert(*kind);
        QString shown = QString::fromLatin1(line.left(80));
        for (QChar &c : shown)
            if (!c.isPrint())
                c = QLatin1Char('?');
        WriteInfoLog(QStringLiteral("CallerId: %1 sent a line the program does not read (%2): %3")
                         .arg(options_.port, *kind, shown));
    }
}

std::optional<QString> ModemCallerId::unknownReportKind(const QByteArray &raw) {
    const QByteArray line = raw.trimmed();
    if (line.isEmpty() || numberOfReportLine(line))
        return std::nullopt;
    const QByteArray upper = line.toUpper();
    if (IsModemLine(upper))
        return std::nullopt;
    const qsizetype sep = KeySeparator(line);
    if (sep > 0) {
        const QByteArray key = upper.left(sep).trimmed();
        if (IsKnownKey(key))
            return std::nullopt;
        return QStringLiteral("key ") + QString::fromLatin1(key.left(16));
    }
    if (IsHex(QByteArray(line).replace(' ', QByteArray())))
        return QStringLiteral("raw message");
    QByteArray word;
    for (char c : upper) {
        if (!std::isalpha(static_cast<unsigned char>(c)) || word.size() >= 16)
            break;
        word += c;
    }
    return word.isEmpty() ? QStringLiteral("other") : QStringLiteral("word ") + QString::fromLatin1(word);
}

std::optional<QString> ModemCallerId::numberOfReportLine(const QByteArray &line) {
    const qsizetype eq = KeySeparator(line);
    if (eq > 0) {
        const QByteArray key = line.left(eq).trimmed().toUpper();
        const QByteArray value = line.mid(eq + 1).trimmed();
        if (key == "NMBR") {
            const QString n = CleanNumber(value);
            if (n.isEmpty())
                return std::nullopt;
            return n;
        }
        if (key == "MESG")
            return numberOfRawMessage(value);
        return std::nullopt;
    }
    // The unformatted report: the message alone, in hexadecimal.
    return numberOfRawMessage(line.trimmed());
}

std::optional<QString> ModemCallerId::numberOfRawMessage(const QByteArray &hexText) {
    const QByteArray hex = QByteArray(hexText).replace(' ', QByteArray());
    if (hex.size() < 6 || hex.size() % 2 != 0 || !IsHex(hex))
        return std::nullopt;
    const QByteArray bytes = QByteArray::fromHex(hex);
    const auto type = static_cast<unsigned char>(bytes[0]);
    const int length = static_cast<unsigned char>(bytes[1]);
    if (bytes.size() < 2 + length)
        return std::nullopt;
    // A checksum byte, when present, makes the sum of the whole message 0 modulo 256.
    if (bytes.size() >= 3 + length) {
        unsigned sum = 0;
        for (qsizetype i = 0; i < 3 + length; ++i)
            sum += static_cast<unsigned char>(bytes[i]);
        if ((sum & 0xff) != 0)
            return std::nullopt;
    }
    const QByteArray body = bytes.mid(2, length);
    if (type == 0x04) {
        // Single data message: eight digits of date and time, then the number.
        if (body.size() <= 8)
            return std::nullopt;
        const QString n = CleanNumber(body.mid(8));
        return n.isEmpty() ? std::nullopt : std::optional<QString>(n);
    }
    if (type == 0x80) {
        // Multiple data message: parameters of (type, length, data); 2 the number, 4 the
        // reason it is absent.
        qsizetype i = 0;
        std::optional<QString> absent;
        while (i + 2 <= body.size()) {
            const auto ptype = static_cast<unsigned char>(body[i]);
            const int plen = static_cast<unsigned char>(body[i + 1]);
            if (i + 2 + plen > body.size())
                return std::nullopt;
            const QByteArray data = body.mid(i + 2, plen);
            if (ptype == 0x02) {
                const QString n = CleanNumber(data);
                if (!n.isEmpty())
                    return n;
            } else if (ptype == 0x04) {
                absent = CleanNumber(data);
            }
            i += 2 + plen;
        }
        if (absent && !absent->isEmpty())
            return absent;
    }
    return std::nullopt;
}
