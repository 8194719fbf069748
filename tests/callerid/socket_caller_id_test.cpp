// The local socket source: good and malformed lines from writers on the same machine.

#include "callerid/modem_caller_id.h"
#include "callerid/caller_id_choice.h"
#include "callerid/socket_caller_id.h"
#include "core/config.h"
#include "core/paths.h"
#include "support/temp_home.h"

#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr int kWaitMs = 5000;

QString infoLog() {
    QFile f(Paths::infoLogFile());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

class SocketCallerIdTest : public ::testing::Test {
protected:
    void SetUp() override {
        Paths::ensureDir(Paths::fdbDir());
        source.start();
        ASSERT_TRUE(source.isListening()) << source.statusText().toStdString();
    }
    // A writer connected to the source.
    std::unique_ptr<QLocalSocket> connectWriter() {
        auto s = std::make_unique<QLocalSocket>();
        s->connectToServer(source.path());
        EXPECT_TRUE(s->waitForConnected(kWaitMs));
        return s;
    }
    void write(QLocalSocket &s, const QByteArray &data) {
        s.write(data);
        s.flush();
    }

    TempHome home;
    SocketCallerId source{home.file(QStringLiteral("callerid.sock"))};
};

TEST_F(SocketCallerIdTest, EachGoodLineRaisesItsCall) {
    QSignalSpy calls(&source, &CallerIdSource::cidMsgRx);
    auto w = connectWriter();
    write(*w, "0 0 01012345678\n2 3 010-1234-5678\r\n  1   9   0215551234  \n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls.size() == 3; }, kWaitMs));
    const QList<std::tuple<QString, qint16>> expected{
        {CallerIdSource::makeCidMsg(0, QStringLiteral("01012345678")), 0},
        {CallerIdSource::makeCidMsg(3, QStringLiteral("010-1234-5678")), 2},
        {CallerIdSource::makeCidMsg(9, QStringLiteral("0215551234")), 1},
    };
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(calls[i][0].toString(), std::get<0>(expected[i]));
        EXPECT_EQ(calls[i][1].value<qint16>(), std::get<1>(expected[i]));
    }
    // The event's layout: the line digit first, the number in characters 4 to 23.
    EXPECT_EQ(calls[1][0].toString().at(0), QLatin1Char('3'));
    EXPECT_EQ(calls[1][0].toString().mid(3, 20).trimmed(), QStringLiteral("010-1234-5678"));
}

TEST_F(SocketCallerIdTest, MalformedLinesAreLoggedAndIgnored) {
    QSignalSpy calls(&source, &CallerIdSource::cidMsgRx);
    auto w = connectWriter();
    write(*w, "hello\n0 0\n0 0 0101234 extra\nx 0 01012345678\n0 10 01012345678\n-1 0 01012345678\n"
              "40000 0 01012345678\n0 0 0101234567890123456789\n0 0 010;rm\n\n0 1 01055556666\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls.size() >= 1; }, kWaitMs));
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0][0].toString(), CallerIdSource::makeCidMsg(1, QStringLiteral("01055556666")));
    EXPECT_EQ(infoLog().count(QStringLiteral("socket line ignored")), 9);
}

TEST_F(SocketCallerIdTest, AnOverLongLineIsDroppedAndTheNextOneStillCounts) {
    QSignalSpy calls(&source, &CallerIdSource::cidMsgRx);
    auto w = connectWriter();
    write(*w, "0 0 " + QByteArray(SocketCallerId::kMaxLine * 8, '1') + "\n0 0 01077778888\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls.size() >= 1; }, kWaitMs));
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0][0].toString(), CallerIdSource::makeCidMsg(0, QStringLiteral("01077778888")));
    EXPECT_TRUE(infoLog().contains(QStringLiteral("longer than")));
}

TEST_F(SocketCallerIdTest, AWriterThatStopsMidLineHoldsUpNoOtherWriter) {
    QSignalSpy calls(&source, &CallerIdSource::cidMsgRx);
    auto slow = connectWriter();
    write(*slow, "0 0 0101");
    auto other = connectWriter();
    write(*other, "1 2 01033334444\n");
    ASSERT_TRUE(calls.wait(kWaitMs));
    EXPECT_EQ(calls[0][0].toString(), CallerIdSource::makeCidMsg(2, QStringLiteral("01033334444")));
    // The first writer finishes its line later, and it arrives whole.
    write(*slow, "2345678\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls.size() == 2; }, kWaitMs));
    EXPECT_EQ(calls[1][0].toString(), CallerIdSource::makeCidMsg(0, QStringLiteral("01012345678")));
}

TEST_F(SocketCallerIdTest, ALastLineWithoutItsLineEndCountsWhenTheWriterCloses) {
    QSignalSpy calls(&source, &CallerIdSource::cidMsgRx);
    auto w = connectWriter();
    write(*w, "0 0 01012121212");
    w->disconnectFromServer();
    ASSERT_TRUE(calls.wait(kWaitMs));
    EXPECT_EQ(calls[0][0].toString(), CallerIdSource::makeCidMsg(0, QStringLiteral("01012121212")));
}

TEST_F(SocketCallerIdTest, TheSocketIsTheOwnersAlone) {
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(source.path()).constData(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(SocketCallerIdStart, ReplacesAStaleSocketButNoOtherFile) {
    TempHome home;
    Paths::ensureDir(Paths::fdbDir());
    const QString path = home.file(QStringLiteral("callerid.sock"));
    {
        // An earlier run that ended without removing its socket leaves the socket file.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        std::memcpy(addr.sun_path, name.constData(), static_cast<size_t>(name.size()));
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
        ::close(fd);
        ASSERT_TRUE(QFile::exists(path));
    }
    {
        SocketCallerId source(path);
        source.start();
        EXPECT_TRUE(source.isListening());
    }
    const QString other = home.file(QStringLiteral("notes.sock"));
    {
        QFile f(other);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep me");
    }
    SocketCallerId source(other);
    source.start();
    EXPECT_FALSE(source.isListening());
    EXPECT_TRUE(source.statusText().contains(QStringLiteral("다른 파일")));
    QFile f(other);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("keep me"));
}

struct LineCase {
    const char *line;
    bool good;
    int block;
    int lineIndex;
    const char *number;
};

TEST(SocketCallerIdLines, ParsesBlockLineAndNumber) {
    const LineCase cases[] = {
        {"0 0 01012345678", true, 0, 0, "01012345678"},
        {"32767 9 +82-10-1234-5678", true, 32767, 9, "+82-10-1234-5678"},
        {"\t1\t2\t(02)555.1234 ", true, 1, 2, "(02)555.1234"},
        {"32768 0 01012345678", false, 0, 0, nullptr},
        {"0 00 01012345678", false, 0, 0, nullptr},
        {"+1 0 01012345678", false, 0, 0, nullptr},
        {"0 a 01012345678", false, 0, 0, nullptr},
        {"0 0 010 1234 5678", false, 0, 0, nullptr},
        {"0 0 01012345678901234567890", false, 0, 0, nullptr},
        {"0 0 010*1234", false, 0, 0, nullptr},
        {"", false, 0, 0, nullptr},
    };
    for (const LineCase &c : cases) {
        QString why;
        const auto call = SocketCallerId::parseLine(c.line, &why);
        ASSERT_EQ(call.has_value(), c.good) << c.line;
        if (c.good) {
            EXPECT_EQ(call->block, c.block) << c.line;
            EXPECT_EQ(call->line, c.lineIndex) << c.line;
            EXPECT_EQ(call->number, QLatin1String(c.number)) << c.line;
        } else {
            EXPECT_FALSE(why.isEmpty()) << c.line;
        }
    }
}

} // namespace

namespace {

struct ChoiceCase {
    const char *conf; // the [callerid] section
    const char *kind; // "modem", "socket" or nullptr for none
};

TEST(CallerIdChoice, TheConfiguredSourceIsCreated) {
    TempHome home;
    const ChoiceCase cases[] = {
        {"", nullptr},
        {"source=none\n", nullptr},
        {"source=pager\n", nullptr},
        {"source=modem\n", nullptr}, // no port: nothing to open
        {"source=Modem\nport=ttyACM0\nspeed=57600\n", "modem"},
        {"source=socket\n", "socket"},
        {"source=socket\nsocket=pbx.sock\n", "socket"},
    };
    for (const ChoiceCase &c : cases) {
        const QString file = home.file(QStringLiteral("quenbypc.conf"));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray("[callerid]\n") + c.conf);
        f.close();
        const Config config = Config::load(file);
        QObject owner;
        CallerIdSource *source = createCallerIdSource(config, &owner);
        if (!c.kind) {
            EXPECT_EQ(source, nullptr) << c.conf;
        } else if (QByteArray(c.kind) == "socket") {
            auto *s = qobject_cast<SocketCallerId *>(source);
            ASSERT_NE(s, nullptr) << c.conf;
            EXPECT_EQ(s->path(), home.file(config.callerIdSocket())) << c.conf;
        } else {
            EXPECT_NE(qobject_cast<ModemCallerId *>(source), nullptr) << c.conf;
            EXPECT_EQ(config.callerIdPort(), QStringLiteral("ttyACM0"));
            EXPECT_EQ(config.callerIdSpeed(), 57600);
        }
    }
}

TEST(CallerIdChoice, TheChoiceSurvivesSavingTheConfiguration) {
    TempHome home;
    Config c;
    EXPECT_EQ(c.callerIdSource(), QStringLiteral("none"));
    c.setCallerIdSource(QStringLiteral("modem"));
    c.setCallerIdPort(QStringLiteral("/dev/ttyUSB1"));
    c.setCallerIdSpeed(9600);
    c.setCallerIdSocket(QStringLiteral("x.sock"));
    const QString file = home.file(QStringLiteral("quenbypc.conf"));
    ASSERT_TRUE(c.save(file));
    const Config back = Config::load(file);
    EXPECT_EQ(back.callerIdSource(), QStringLiteral("modem"));
    EXPECT_EQ(back.callerIdPort(), QStringLiteral("/dev/ttyUSB1"));
    EXPECT_EQ(back.callerIdSpeed(), 9600);
    EXPECT_EQ(back.callerIdSocket(), QStringLiteral("x.sock"));
}

} // namespace
