// The modem source against a modem played on a pseudo-terminal.

#include "callerid/modem_caller_id.h"
#include "fake_modem.h"
#include "core/paths.h"
#include "support/temp_home.h"

#include <QFile>

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Upper bound for every wait; the waits return as soon as their condition holds, so it only limits
// how long a failing test hangs.
constexpr int kWaitMs = 5000;

class ModemCallerIdTest : public ::testing::Test {
protected:
    ModemCallerId::Options options() const {
        // The port is the same path the fake modem links to its terminal.
        ModemCallerId::Options o;
        o.port = home.file(QStringLiteral("modem"));
        // The short pauses and answer timeout keep the reopen and fallback tests quick; the reopen
        // test below relies on these exact values.
        o.reopenFirstMs = 20;
        o.reopenMaxMs = 160;
        o.answerTimeoutMs = 200;
        return o;
    }
    // Starts the source on the fake and waits until it listens.
    void startListening(ModemCallerId &source) {
        source.start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return source.stage() == ModemCallerId::Stage::Listening; }, kWaitMs));
    }

    TempHome home;
    // Built with the same path that options() gives as the port, so plugIn makes the device the
    // source opens.
    FakeModem modem{home.file(QStringLiteral("modem"))};
};

TEST_F(ModemCallerIdTest, SwitchesCallerIdOnAndReportsAFormattedCallOnLine0Block0) {
    ASSERT_TRUE(modem.plugIn());
    ModemCallerId source(options());
    QSignalSpy calls(&source, &CallerIdSource::cidMsgRx);
    startListening(source);
    // Only one command was sent, because the modem accepted the first one.
    EXPECT_EQ(modem.commands, QList<QByteArray>{"AT+VCID=1"});
    EXPECT_EQ(source.reportCommand(), QStringLiteral("AT+VCID=1"));
    EXPECT_TRUE(source.statusText().contains(QStringLiteral("연결됨")));

    // A full formatted call: RING, the DATE, TIME and NMBR lines, then another RING.
    modem.ring();
    modem.send("DATE = 1215");
    modem.send("TIME = 2337");
    modem.send("NMBR = 01012345678");
    modem.ring();
    ASSERT_TRUE(calls.wait(kWaitMs));
    ASSERT_EQ(calls.size(), 1);
    const QString msg = calls[0][0].toString();
    // The message starts with the line digit, here '0' for the modem.
    EXPECT_EQ(msg.at(0), QLatin1Char('0'));
    // Characters 4 to 23 hold the number, padded, which is the span ReadCallerIdEvent reads.
    EXPECT_EQ(msg.mid(3, 20).trimmed(), QStringLiteral("01012345678"));
    EXPECT_EQ(calls[0][1].value<qint16>(), 0);
}

TEST_F(ModemCallerIdTest, FallsBackToTheSecondCommandWhenTheFirstIsRefused) {
    modem.refuseVcid = true;
    ASSERT_TRUE(modem.plugIn());
    ModemCallerId source(options());
    QSignalSpy calls(&source, &CallerIdSource::cidMsgRx);
    startListening(source);
    // The modem answers AT+VCID=1 with ERROR, so the source tries AT#CID=1, which gets OK and
    // becomes the report command.
    EXPECT_EQ(modem.commands, (QList<QByteArray>{"AT+VCID=1", "AT#CID=1"}));
    EXPECT_EQ(source.reportCommand(), QStringLiteral("AT#CID=1"));

    // A report with no spaces around '=' is read too.
    modem.send("NMBR=0215551234");
    ASSERT_TRUE(calls.wait(kWaitMs));
    EXPECT_EQ(calls[0][0].toString().mid(3).trimmed(), QStringLiteral("0215551234"));
}

TEST_F(ModemCallerIdTest, AModemThatAnswersNothingIsStillListenedTo) {
    modem.silent = true;
    ASSERT_TRUE(modem.plugIn());
    ModemCallerId source(options());
    QSignalSpy calls(&source, &CallerIdSource::cidMsgRx);
    startListening(source);
    // Each command got no answer within answerTimeoutMs, so both were tried.
    EXPECT_EQ(modem.commands, (QList<QByteArray>{"AT+VCID=1", "AT#CID=1"}));
    // No command was confirmed, so none is recorded, yet the source still listens for reports.
    EXPECT_TRUE(source.reportCommand().isEmpty());
    modem.send("NMBR = 0317778888");
    ASSERT_TRUE(calls.wait(kWaitMs));
    EXPECT_EQ(calls[0][0].toString().mid(3).trimmed(), QStringLiteral("0317778888"));
}

TEST_F(ModemCallerIdTest, LinesThatAreNoReportRaiseNothing) {
    ASSERT_TRUE(modem.plugIn());
    ModemCallerId source(options());
    QSignalSpy calls(&source, &CallerIdSource::cidMsgRx);
    startListening(source);
    // Neither the modem's answers, the date and time lines, an empty number, a name, nor short or
    // malformed lines may yield a number.
    for (const char *noise : {"RING", "OK", "CONNECT 9600", "NO CARRIER", "DATE = 1215", "TIME = 0101", "NMBR =",
                              "NAME = HONG", "garbage %$#", "8005", "04xyz"})
        modem.send(noise);
    // The report after the noise is the only call.
    modem.send("NMBR = 01099998888");
    ASSERT_TRUE(calls.wait(kWaitMs));
    // Exactly one call, so none of the noise counted as a report.
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0][0].toString().mid(3).trimmed(), QStringLiteral("01099998888"));
}

TEST_F(ModemCallerIdTest, AReportArrivingInPiecesIsReadWhole) {
    ASSERT_TRUE(modem.plugIn());
    ModemCallerId source(options());
    QSignalSpy calls(&source, &CallerIdSource::cidMsgRx);
    startListening(source);
    modem.sendRaw("\r\nNMBR = 0101");
    // The first piece has been read before the rest comes.
    QTest::qWait(30);
    // Without its line end the piece raises no call.
    EXPECT_TRUE(calls.isEmpty());
    modem.sendRaw("2345678\r\n");
    ASSERT_TRUE(calls.wait(kWaitMs));
    EXPECT_EQ(calls[0][0].toString().mid(3).trimmed(), QStringLiteral("01012345678"));
    // A flood without line ends is dropped, and the next report still counts.
    modem.sendRaw(QByteArray(4000, 'x'));
    modem.send("NMBR = 01022223333");
    ASSERT_TRUE(calls.wait(kWaitMs));
    // The second call sits at index 1, so the flood itself raised nothing.
    EXPECT_EQ(calls[1][0].toString().mid(3).trimmed(), QStringLiteral("01022223333"));
}

TEST_F(ModemCallerIdTest, OpensThePortAgainAfterTheDeviceVanishes) {
    ASSERT_TRUE(modem.plugIn());
    ModemCallerId source(options());
    QSignalSpy calls(&source, &CallerIdSource::cidMsgRx);
    QSignalSpy status(&source, &CallerIdSource::statusChanged);
    startListening(source);

    // Closing the terminal and removing the link is what the source must notice as the device
    // vanishing.
    modem.unplug();
    ASSERT_TRUE(QTest::qWaitFor([&] { return source.stage() == ModemCallerId::Stage::Closed; }, kWaitMs));
    EXPECT_TRUE(source.statusText().contains(QStringLiteral("다시 연결")));

    // Cleared so that the check below sees only what the source sends after reopening.
    modem.commands.clear();
    ASSERT_TRUE(modem.plugIn());
    ASSERT_TRUE(QTest::qWaitFor([&] { return source.stage() == ModemCallerId::Stage::Listening; }, kWaitMs));
    // The caller-ID command is sent again on the fresh terminal.
    EXPECT_EQ(modem.commands, QList<QByteArray>{"AT+VCID=1"});
    EXPECT_TRUE(source.statusText().contains(QStringLiteral("연결됨")));
    modem.send("NMBR = 01011112222");
    ASSERT_TRUE(calls.wait(kWaitMs));
    EXPECT_EQ(calls[0][0].toString().mid(3).trimmed(), QStringLiteral("01011112222"));
}

TEST_F(ModemCallerIdTest, AMissingDeviceIsTriedAgainWithAGrowingPauseUpToTheLimit) {
    // The modem is not plugged in, so the port path does not exist when start runs.
    ModemCallerId source(options());
    source.start();
    EXPECT_EQ(source.stage(), ModemCallerId::Stage::Closed);
    // After the first failed open the pause is already 40, twice reopenFirstMs.
    EXPECT_EQ(source.nextReopenMs(), 40);
    EXPECT_TRUE(source.statusText().contains(QStringLiteral("열 수 없습니다")));
    // Waits until the growing pause reaches reopenMaxMs, 160, where it stays.
    ASSERT_TRUE(QTest::qWaitFor([&] { return source.nextReopenMs() == 160; }, kWaitMs));
    // Once plugged in, the next attempt opens it and the pause starts over.
    ASSERT_TRUE(modem.plugIn());
    ASSERT_TRUE(QTest::qWaitFor([&] { return source.stage() == ModemCallerId::Stage::Listening; }, kWaitMs));
    // A successful open sets the pause back to reopenFirstMs.
    EXPECT_EQ(source.nextReopenMs(), 20);
}

struct ReportCase {
    const char *line;
    // A null number means the line must give no number.
    const char *number; // nullptr: no report
};

TEST(ModemReportLines, NumbersOfFormattedAndRawReports) {
    const ReportCase cases[] = {
        {"NMBR = 01012345678", "01012345678"},
        {"NMBR=01012345678", "01012345678"},
        {"NMBR: 01012345678", "01012345678"},
        {"NMBR:010-1234-5678", "010-1234-5678"},
        {"nmbr = 010-1234-5678", "010-1234-5678"},
        {"NMBR = P", "P"},
        {"NMBR = ", nullptr},
        {"DATE = 1215", nullptr},
        {"NAME = KIM", nullptr},
        {"RING", nullptr},
        {"0412", nullptr},
        {"OK", nullptr},
    };
    for (const ReportCase &c : cases) {
        // As the cases show, the key may be lower case, '=' or ':' may separate it, spaces are
        // optional, hyphens are kept and "P" passes through; an empty value or any other key gives
        // none.
        const auto n = ModemCallerId::numberOfReportLine(c.line);
        if (c.number)
            EXPECT_EQ(n.value_or(QStringLiteral("<none>")), QLatin1String(c.number)) << c.line;
        else
            EXPECT_FALSE(n.has_value()) << c.line;
    }
}

TEST(ModemReportLines, KindsOfLinesNoReaderKnows) {
    const std::pair<const char *, const char *> cases[] = {
        {"NMBR = 01012345678", nullptr}, {"NMBR: 01012345678", nullptr}, {"DATE = 1215", nullptr},
        {"TIME: 2337", nullptr},         {"NAME = KIM", nullptr},         {"RING", nullptr},
        {"OK", nullptr},                 {"AT+VCID=1", nullptr},          {"CONNECT 9600", nullptr},
        {"2", nullptr},                  {"CALLER = 0101", "key CALLER"}, {"CID: 01012345678", "key CID"},
        {"0412", "raw message"},         {"+CLIP: \"0101\",129", "other"}, {"HELLO WORLD", "word HELLO"},
    };
    for (const auto &[line, kind] : cases) {
        // A known or harmless line gives nothing; an unknown one is named by its kind, as "key
        // CID" for a key with '=' or ':', "raw message" for "0412", "word HELLO" for a bare word,
        // and "other" for "+CLIP: ...".
        const auto k = ModemCallerId::unknownReportKind(line);
        if (kind)
            EXPECT_EQ(k.value_or(QStringLiteral("<known>")), QLatin1String(kind)) << line;
        else
            EXPECT_FALSE(k.has_value()) << line << " " << k.value_or(QString()).toStdString();
    }
}

TEST_F(ModemCallerIdTest, TheFirstUnknownReportOfEachKindIsLoggedAndAColonReportRings) {
    // The log file is read back at the end of the test.
    Paths::EnsureDir(Paths::FdbDir());
    ASSERT_TRUE(modem.plugIn());
    ModemCallerId source(options());
    QSignalSpy calls(&source, &CallerIdSource::cidMsgRx);
    startListening(source);
    modem.ring();
    modem.send("CID: 01012345678");
    modem.send("CID: 01099990000");
    modem.send("CALLER = 0101");
    modem.send("NMBR: 01055556666");
    // The two CID lines and the CALLER line raise no call; the first call is the NMBR: report.
    ASSERT_TRUE(calls.wait(kWaitMs));
    EXPECT_EQ(calls[0][0].toString().mid(3).trimmed(), QStringLiteral("01055556666"));
    QFile f(Paths::InfoLogFile());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString log = QString::fromUtf8(f.readAll());
    // CID came twice but is logged once, and so is CALLER.
    EXPECT_EQ(log.count(QStringLiteral("does not read (key CID)")), 1);
    EXPECT_EQ(log.count(QStringLiteral("does not read (key CALLER)")), 1);
    // The log keeps the first line of the kind as it came.
    EXPECT_TRUE(log.contains(QStringLiteral("CID: 01012345678")));
    // RING is a known line, so it is never logged as unknown.
    EXPECT_FALSE(log.contains(QStringLiteral("RING")));
}

// Builds a raw message with its checksum, as a modem shows it in hexadecimal.
QByteArray RawMessage(unsigned char type, const QByteArray &body) {
    QByteArray m;
    m.append(static_cast<char>(type));
    m.append(static_cast<char>(body.size()));
    m.append(body);
    unsigned sum = 0;
    for (char c : m)
        sum += static_cast<unsigned char>(c);
    // Example: type 0x04, body "1215" sums 4+4+49+50+49+53 = 209 = 0xD1, so the checksum is
    // 0x100-0xD1 = 0x2F; the outer mask turns a sum already 0 into 0 rather than 0x100.
    m.append(static_cast<char>((0x100 - (sum & 0xff)) & 0xff));
    // Hexadecimal in upper case, as the modem shows it.
    return m.toHex().toUpper();
}

TEST(ModemReportLines, RawMessagesInBothFormatsWithAndWithoutPrefix) {
    // Type 0x04: eight date and time digits, then the number.
    const QByteArray sdmf = RawMessage(0x04, "12152337" "01012345678");
    // Type 0x80: parameters of a type byte, a length byte and their bytes, 0x01 with 8, 0x02 with
    // 0x0b = 11 holding the number, and 0x07 with 3.
    const QByteArray mdmf = RawMessage(0x80, QByteArray("\x01\x08", 2) + "12152337" + QByteArray("\x02\x0b", 2) +
                                                 "01087654321" + QByteArray("\x07\x03", 2) + "KIM");
    // A single parameter 0x04 holding "P" is read as the number "P".
    const QByteArray privateCaller = RawMessage(0x80, QByteArray("\x04\x01", 2) + "P");
    // The number is read with the "MESG = " prefix and without it.
    EXPECT_EQ(ModemCallerId::numberOfReportLine("MESG = " + sdmf).value_or(QString()), QStringLiteral("01012345678"));
    EXPECT_EQ(ModemCallerId::numberOfReportLine(sdmf).value_or(QString()), QStringLiteral("01012345678"));
    EXPECT_EQ(ModemCallerId::numberOfReportLine("MESG = " + mdmf).value_or(QString()), QStringLiteral("01087654321"));
    EXPECT_EQ(ModemCallerId::numberOfReportLine(mdmf).value_or(QString()), QStringLiteral("01087654321"));
    EXPECT_EQ(ModemCallerId::numberOfRawMessage(privateCaller).value_or(QString()), QStringLiteral("P"));
    // A wrong checksum, a short body and a message type of neither format are no report.
    QByteArray broken = sdmf;
    // Changing the last hex digit leaves the bytes no longer summing to 0.
    broken[broken.size() - 1] = broken.back() == '0' ? '1' : '0';
    EXPECT_FALSE(ModemCallerId::numberOfRawMessage(broken).has_value());
    // A four-byte body cannot hold the date, time and number.
    EXPECT_FALSE(ModemCallerId::numberOfRawMessage(RawMessage(0x04, "1215")).has_value());
    EXPECT_FALSE(ModemCallerId::numberOfRawMessage(RawMessage(0x55, "12152337" "01012345678")).has_value());
}

TEST_F(ModemCallerIdTest, ARawReportFromTheModemRaisesTheCall) {
    ASSERT_TRUE(modem.plugIn());
    ModemCallerId source(options());
    QSignalSpy calls(&source, &CallerIdSource::cidMsgRx);
    startListening(source);
    modem.ring();
    // The raw report comes in a MESG line, as from a modem.
    modem.send("MESG = " + RawMessage(0x04, "12152337" "0511234567"));
    ASSERT_TRUE(calls.wait(kWaitMs));
    EXPECT_EQ(calls[0][0].toString().mid(3).trimmed(), QStringLiteral("0511234567"));
    // The modem source reports on block 0.
    EXPECT_EQ(calls[0][1].value<qint16>(), 0);
}

} // namespace
