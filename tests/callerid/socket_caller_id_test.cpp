// The local socket source: good and malformed lines from writers on the same machine, the
// bounds on each writer, and a second program at the same socket.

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

// Upper bound for every wait on a connection, signal or log line. Waits end as soon as their
// condition holds, so this only limits how long a failing test takes.
constexpr int kWaitMs = 5000;

// Reads the whole info log as UTF-8 text, or gives an empty string when the file cannot be opened.
// Tests count or search phrases in it.
QString InfoLog() {
    QFile f(Paths::InfoLogFile());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Each test gets a temporary home and a source bound to callerid.sock inside it, already listening
// once SetUp returns.
class SocketCallerIdTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The directory is created before start, as every test here does before starting a source.
        // A failed start stops the test and prints the source's status text.
        Paths::EnsureDir(Paths::FdbDir());
        source.start();
        ASSERT_TRUE(source.isListening()) << source.statusText().toStdString();
    }
    // A writer connected to the source.
    std::unique_ptr<QLocalSocket> connectWriter() {
        // The socket is returned even when the connection failed. EXPECT only records the failure,
        // so the test goes on and fails later at its own checks.
        auto s = std::make_unique<QLocalSocket>();
        s->connectToServer(source.path());
        EXPECT_TRUE(s->waitForConnected(kWaitMs));
        return s;
    }
    // flush pushes the bytes into the socket at once, so the source can read them while the test
    // waits in an event loop.
    void write(QLocalSocket &s, const QByteArray &data) {
        s.write(data);
        s.flush();
    }

    TempHome home;
    // Declared after home, so home already exists when the path is built from it. Members are
    // destroyed in reverse order, so the source closes before the temporary home is removed.
    SocketCallerId source{home.file(QStringLiteral("callerid.sock"))};
};

// One write carries three lines: one ends in "\n", one in "\r\n", and one has leading, trailing
// and repeated blanks. Each line raises one cidMsgRx. Its first argument is made from the second
// field (the line) and the number, and its second argument is the first field (the block).
TEST_F(SocketCallerIdTest, EachGoodLineRaisesItsCall) {
    QSignalSpy calls(&source, &CallerIdSource::cidMsgRx);
    auto w = connectWriter();
    write(*w, "0 0 01012345678\n2 3 010-1234-5678\r\n  1   9   0215551234  \n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls.size() == 3; }, kWaitMs));
    const QList<std::tuple<QString, qint16>> expected{
        {CallerIdSource::makeCidMsg(0, QStringLiteral("01012345678")), 0},
        {CallerIdSource::makeCidMsg(3, QStringLiteral("01012345678")), 2},
        {CallerIdSource::makeCidMsg(9, QStringLiteral("0215551234")), 1},
    };
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(calls[i][0].toString(), std::get<0>(expected[i]));
        EXPECT_EQ(calls[i][1].value<qint16>(), std::get<1>(expected[i]));
    }
    // The event's layout: the line digit first, the number in characters 4 to 23.
    EXPECT_EQ(calls[1][0].toString().at(0), QLatin1Char('3'));
    // mid(3, 20) takes indexes 3 to 22, which are characters 4 to 23. Trimming removes the padding
    // around the number.
    EXPECT_EQ(calls[1][0].toString().mid(3, 20).trimmed(), QStringLiteral("01012345678"));
}

// Of the eleven lines, only the last is good, so ten are rejected. The log count of 9 means one of
// the rejected lines is passed over without a log entry.
TEST_F(SocketCallerIdTest, MalformedLinesAreLoggedAndIgnored) {
    QSignalSpy calls(&source, &CallerIdSource::cidMsgRx);
    auto w = connectWriter();
    write(*w, "hello\n0 0\n0 0 0101234 extra\nx 0 01012345678\n0 10 01012345678\n-1 0 01012345678\n"
              "40000 0 01012345678\n0 0 0101234567890123456789\n0 0 010;rm\n\n0 1 01055556666\n");
    // The good line comes last in the same write. Waiting for one call and then requiring exactly
    // one shows that none of the earlier lines raised a call.
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls.size() >= 1; }, kWaitMs));
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0][0].toString(), CallerIdSource::makeCidMsg(1, QStringLiteral("01055556666")));
    EXPECT_EQ(InfoLog().count(QStringLiteral("socket line ignored")), 9);
}

TEST_F(SocketCallerIdTest, AnOverLongLineIsDroppedAndTheNextOneStillCounts) {
    QSignalSpy calls(&source, &CallerIdSource::cidMsgRx);
    auto w = connectWriter();
    // The line holds kMaxLine * 8 digits after "0 0 ", which is far past the bound. The source
    // logs it as "longer than" and still picks up the next line after the following "\n".
    write(*w, "0 0 " + QByteArray(SocketCallerId::kMaxLine * 8, '1') + "\n0 0 01077778888\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls.size() >= 1; }, kWaitMs));
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0][0].toString(), CallerIdSource::makeCidMsg(0, QStringLiteral("01077778888")));
    EXPECT_TRUE(InfoLog().contains(QStringLiteral("longer than")));
}

// Each writer's partial line is buffered on its own. The second writer's complete line is raised
// while the first is still unfinished, and the first writer's two pieces "0 0 0101" and "2345678"
// are later joined into 01012345678.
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
    // The text has no line end. Closing the connection is what makes the source treat it as a
    // finished line.
    write(*w, "0 0 01012121212");
    w->disconnectFromServer();
    ASSERT_TRUE(calls.wait(kWaitMs));
    EXPECT_EQ(calls[0][0].toString(), CallerIdSource::makeCidMsg(0, QStringLiteral("01012121212")));
}

TEST_F(SocketCallerIdTest, TheSocketIsTheOwnersAlone) {
    struct stat st {};
    // lstat does not follow a symbolic link, so the check applies to the path itself. The
    // permission bits must be exactly 0600, meaning read and write for the owner and nothing for
    // anyone else.
    ASSERT_EQ(::lstat(QFile::encodeName(source.path()).constData(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// First a socket file with no listener is replaced by start. Then a regular file at the path makes
// start fail, and the file keeps its contents.
TEST(SocketCallerIdStart, ReplacesAStaleSocketButNoOtherFile) {
    TempHome home;
    Paths::EnsureDir(Paths::FdbDir());
    const QString path = home.file(QStringLiteral("callerid.sock"));
    {
        // An earlier run that ended without removing its socket leaves the socket file.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        // addr{} zero-fills sun_path, so copying the name without its terminator still leaves it
        // terminated, as long as the path fits.
        std::memcpy(addr.sun_path, name.constData(), static_cast<size_t>(name.size()));
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
        ::close(fd);
        ASSERT_TRUE(QFile::exists(path));
    }
    {
        // The block destroys this source before the second half of the test starts.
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
    // Start refuses the regular file, the status text carries the expected phrase, and the file's
    // bytes are left unchanged.
    EXPECT_FALSE(source.isListening());
    EXPECT_TRUE(source.statusText().contains(QStringLiteral("다른 파일")));
    QFile f(other);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("keep me"));
}

TEST_F(SocketCallerIdTest, RefusedNumbersAreLogged) {
    QSignalSpy calls(&source, &CallerIdSource::cidMsgRx);
    auto w = connectWriter();
    // The dots are dropped, so "02.555.1234" becomes 025551234. "+1-202-555-0100" is refused
    // because only +82 is accepted as a country prefix (see the line cases below), and it is
    // logged as written.
    write(*w, "0 0 02.555.1234\n0 0 +1-202-555-0100\n");
    ASSERT_TRUE(calls.wait(kWaitMs));
    EXPECT_EQ(calls[0][0].toString(), CallerIdSource::makeCidMsg(0, QStringLiteral("025551234")));
    // The test waits for the log entry before checking the call count, so the second line has
    // already been handled when one call is required.
    ASSERT_TRUE(QTest::qWaitFor([] { return InfoLog().contains(QStringLiteral("+1-202-555-0100")); }, kWaitMs));
    EXPECT_EQ(calls.size(), 1);
}

// A source with small bounds, so a test can run into them.
class BoundedSocketTest : public ::testing::Test {
protected:
    void SetUp() override { Paths::EnsureDir(Paths::FdbDir()); }
    // This does not check for listening, because one test expects a start that fails. Callers
    // assert it themselves.
    std::unique_ptr<SocketCallerId> startSource(SocketCallerId::Limits limits) {
        auto s = std::make_unique<SocketCallerId>(path, limits);
        s->start();
        return s;
    }
    std::unique_ptr<QLocalSocket> connectWriter() {
        auto s = std::make_unique<QLocalSocket>();
        s->connectToServer(path);
        EXPECT_TRUE(s->waitForConnected(kWaitMs));
        return s;
    }
    TempHome home;
    // Initialised from home, which is declared first, so home is constructed before this.
    QString path = home.file(QStringLiteral("callerid.sock"));
};

TEST_F(BoundedSocketTest, AWriterBeyondTheCallRateIsCutBackAndLogged) {
    SocketCallerId::Limits limits;
    // With a burst of 5 and no refill during the test, only the first 5 of the 40 lines raise
    // calls and the other 35 are dropped.
    limits.burstCalls = 5;
    limits.refillMs = 3600 * 1000; // no new call within the test
    auto source = startSource(limits);
    ASSERT_TRUE(source->isListening());
    QSignalSpy calls(source.get(), &CallerIdSource::cidMsgRx);
    auto flood = connectWriter();
    QByteArray lines;
    for (int i = 0; i < 40; ++i)
        lines += "0 0 010" + QByteArray::number(10000000 + i) + "\n";
    flood->write(lines);
    flood->flush();
    flood->disconnectFromServer();
    // The wait needs both the drop summary in the log and the writer to be gone. "faster than
    // allowed" must then appear only once for the whole flood, not once per dropped line.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return InfoLog().contains(QStringLiteral("of one writer dropped")) && source->writerCount() == 0; },
        kWaitMs));
    ASSERT_EQ(calls.size(), 5);
    EXPECT_EQ(calls[4][0].toString(), CallerIdSource::makeCidMsg(0, QStringLiteral("01010000004")));
    EXPECT_EQ(InfoLog().count(QStringLiteral("faster than allowed")), 1);
    EXPECT_TRUE(InfoLog().contains(QStringLiteral("35 socket lines of one writer dropped")));
    // Each writer has its own allowance.
    auto other = connectWriter();
    // This new connection's line raises a call even though the first writer's allowance was used
    // up.
    other->write("1 1 01099998888\n");
    other->flush();
    ASSERT_TRUE(calls.wait(kWaitMs));
    EXPECT_EQ(calls.last()[0].toString(), CallerIdSource::makeCidMsg(1, QStringLiteral("01099998888")));
}

TEST_F(BoundedSocketTest, ASilentWriterIsDisconnectedAndItsHalfLineDropped) {
    SocketCallerId::Limits limits;
    // A writer that sends nothing for 150 ms is disconnected by the source. Its unfinished "0 0
    // 0101234" is discarded, unlike the text of a writer that closes the connection itself.
    limits.idleMs = 150;
    auto source = startSource(limits);
    ASSERT_TRUE(source->isListening());
    QSignalSpy calls(source.get(), &CallerIdSource::cidMsgRx);
    auto silent = connectWriter();
    silent->write("0 0 0101234");
    silent->flush();
    ASSERT_TRUE(QTest::qWaitFor([&] { return silent->state() == QLocalSocket::UnconnectedState; }, kWaitMs));
    ASSERT_EQ(source->writerCount(), 0);
    EXPECT_TRUE(InfoLog().contains(QStringLiteral("sent nothing")));
    // Gives any late signal time to arrive before checking that there were no calls.
    QTest::qWait(50);
    EXPECT_EQ(calls.size(), 0);
    // Slots freed by silent writers serve the next ones.
    auto next = connectWriter();
    next->write("0 2 01012345678\n");
    next->flush();
    ASSERT_TRUE(calls.wait(kWaitMs));
    EXPECT_EQ(calls[0][0].toString(), CallerIdSource::makeCidMsg(2, QStringLiteral("01012345678")));
}

TEST_F(BoundedSocketTest, ASecondCopyLeavesTheLiveSocketAloneAndTakesItOnceItIsFree) {
    // The first copy holds the live socket. The second copy, started at the same path, must not
    // take it over; it logs "not taken over" and retries every 50 ms.
    auto first = startSource({});
    ASSERT_TRUE(first->isListening());
    SocketCallerId::Limits quickRetry;
    quickRetry.retryMs = 50;
    auto second = startSource(quickRetry);
    EXPECT_FALSE(second->isListening());
    EXPECT_TRUE(second->statusText().contains(QStringLiteral("다른 프로그램이 쓰고 있어"))) << second->statusText().toStdString();
    EXPECT_TRUE(InfoLog().contains(QStringLiteral("not taken over")));

    // Calls still reach the first copy, before and after the second one ends.
    QSignalSpy firstCalls(first.get(), &CallerIdSource::cidMsgRx);
    auto w = connectWriter();
    w->write("0 0 01011112222\n");
    w->flush();
    ASSERT_TRUE(firstCalls.wait(kWaitMs));
    // Ending the waiting copy must leave the socket file that the first copy still uses, so later
    // writers still reach the first copy.
    second.reset();
    EXPECT_TRUE(QFile::exists(path));
    auto w2 = connectWriter();
    w2->write("0 0 01033334444\n");
    w2->flush();
    ASSERT_TRUE(QTest::qWaitFor([&] { return firstCalls.size() == 2; }, kWaitMs));

    // Once the first copy has ended, a waiting copy takes the socket.
    auto third = startSource(quickRetry);
    EXPECT_FALSE(third->isListening());
    w.reset();
    w2.reset();
    first.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return third->isListening(); }, kWaitMs));
    EXPECT_EQ(third->statusText(), QStringLiteral("발신자 표시 소켓 대기 중"));
}

// When another program has put its own socket at the path, ending the source leaves that socket in
// place. A socket the source bound itself is removed when the source ends.
TEST_F(BoundedSocketTest, OnlyItsOwnSocketIsRemoved) {
    auto source = startSource({});
    ASSERT_TRUE(source->isListening());
    // Another program removed the socket and bound its own in its place.
    ASSERT_TRUE(QFile::remove(path));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    std::memcpy(addr.sun_path, name.constData(), static_cast<size_t>(name.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
    // listen makes the replacement a live socket, not just a file left at the path.
    ASSERT_EQ(::listen(fd, 1), 0);
    source.reset();
    EXPECT_TRUE(QFile::exists(path));
    ::close(fd);
    // Its own socket it does remove.
    QFile::remove(path);
    auto own = startSource({});
    ASSERT_TRUE(own->isListening());
    own.reset();
    EXPECT_FALSE(QFile::exists(path));
}

// Holds one input line and whether parseLine accepts it. The expected block, line and number
// matter only when it is accepted.
struct LineCase {
    const char *line;
    bool good;
    int block;
    int lineIndex;
    const char *number;
};

// Fields may be separated by tabs or runs of blanks. The block fits in qint16 (32767 is accepted,
// 32768 is not) and the line is a single ASCII digit. "+82" stands for the leading 0, and a "(0)"
// after it adds no second zero, so "+82(0)2-555-1234" gives 025551234. Non-ASCII digits are
// refused, as are blanks inside the number and other country prefixes.
TEST(SocketCallerIdLines, ParsesBlockLineAndNumber) {
    const LineCase cases[] = {
        {"0 0 01012345678", true, 0, 0, "01012345678"},
        // Numbers are handed on as ASCII digits: separators go, +82 is the leading 0.
        {"32767 9 +82-10-1234-5678", true, 32767, 9, "01012345678"},
        {"0 0 +821012345678", true, 0, 0, "01012345678"},
        {"0 0 +82(0)2-555-1234", true, 0, 0, "025551234"},
        {"\t1\t2\t(02)555.1234 ", true, 1, 2, "025551234"},
        {"0 0 02.555.1234", true, 0, 0, "025551234"},
        {"0 0 +1-555-1234", false, 0, 0, nullptr},
        {"0 0 +82", false, 0, 0, nullptr},
        {"0 0 010+12345678", false, 0, 0, nullptr},
        {"0 0 ++8210123456", false, 0, 0, nullptr},
        {"0 0 ---", false, 0, 0, nullptr},
        {"0 0 \xef\xbc\x90\xef\xbc\x91\xef\xbc\x90\xef\xbc\x91\xef\xbc\x92\xef\xbc\x93\xef\xbc\x94\xef\xbc\x95\xef\xbc\x96", false, 0, 0, nullptr}, // full-width digits
        {"0 0 \xd9\xa0\xd9\xa1\xd9\xa0\xd9\xa1\xd9\xa2\xd9\xa3\xd9\xa4\xd9\xa5\xd9\xa6", false, 0, 0, nullptr}, // Arabic-Indic digits
        {"\xd9\xa1 0 01012345678", false, 0, 0, nullptr},
        {"0 \xd9\xa1 01012345678", false, 0, 0, nullptr},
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
        // Every refused line must come with a non-empty reason in why.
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

// Pairs the text of a [callerid] section with the kind of source expected from it.
struct ChoiceCase {
    const char *conf; // the [callerid] section
    const char *kind; // "modem", "socket" or nullptr for none
};

// Each case overwrites the same file with a fresh section and creates a source from it. The source
// name is matched regardless of case ("Modem"), an unknown name gives no source, and "modem"
// without a port gives none.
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
        CallerIdSource *source = CreateCallerIdSource(config, &owner);
        if (!c.kind) {
            EXPECT_EQ(source, nullptr) << c.conf;
        } else if (QByteArray(c.kind) == "socket") {
            auto *s = qobject_cast<SocketCallerId *>(source);
            ASSERT_NE(s, nullptr) << c.conf;
            // The socket path is the configured name taken inside the home, whether it is the
            // default name or one set in the section.
            EXPECT_EQ(s->path(), home.file(config.callerIdSocket())) << c.conf;
        } else {
            EXPECT_NE(qobject_cast<ModemCallerId *>(source), nullptr) << c.conf;
            EXPECT_EQ(config.callerIdPort(), QStringLiteral("ttyACM0"));
            EXPECT_EQ(config.callerIdSpeed(), 57600);
        }
    }
}

// A new Config starts with "none". All four caller ID settings come back unchanged after save and
// load.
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
