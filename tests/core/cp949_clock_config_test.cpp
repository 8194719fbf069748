/*
 * Checks three core helpers against fixed inputs: CP949 conversion of Hangul text and how it
 * handles bad bytes, a hand-set clock that reports Korean time and tracks a server offset, and how
 * the configuration picks the map page address and turns role ports into endpoints. Each test
 * builds its own objects. The last one saves a configuration under a temporary home and reads it
 * back through loadDefault, so the save must come first.
 */
#include "core/clock.h"
#include "core/config.h"
#include "core/cp949.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

TEST(Cp949, RoundTripsHangulAsTwoBytesEach) {
    const QString text = QStringLiteral("서울 중구 명동1가");
    const QByteArray bytes = cp949::Encode(text);
    // Each Hangul syllable takes two bytes and each ASCII character one: 서울 and 중구 are 4 bytes
    // each, 명동1가 is 4 + 1 + 2 = 7, and the two blanks add 2, giving 17.
    EXPECT_EQ(bytes.size(), 4 + 1 + 4 + 1 + 7); // 2+2+3 syllables, one digit, two blanks
    EXPECT_EQ(bytes.left(2), QByteArray("\xBC\xAD")); // 서
    EXPECT_EQ(cp949::Decode(bytes), text);
    EXPECT_TRUE(cp949::IsValid(bytes));
    // 가 counts two bytes and a counts one, giving 3.
    EXPECT_EQ(cp949::ByteLength(QStringLiteral("가a")), 3);
}

TEST(Cp949, BadBytesAndUnmappableCharactersDoNotStopConversion) {
    EXPECT_FALSE(cp949::IsValid(QByteArray("ab\xFF\xFF" "c")));
    // The lone 0x80 decodes to U+FFFD and the letters on either side are kept.
    const QString decoded = cp949::Decode(QByteArray("a\x80" "b"));
    EXPECT_TRUE(decoded.startsWith(QLatin1Char('a')));
    EXPECT_TRUE(decoded.endsWith(QLatin1Char('b')));
    EXPECT_TRUE(decoded.contains(QChar(0xFFFD)));
    // An emoji has no CP949 form; the rest of the text survives.
    EXPECT_EQ(cp949::Decode(cp949::Encode(QString::fromUtf8("가\xF0\x9F\x98\x80나"))),
              QString::fromUtf8("가?나"));
}

TEST(Clock, KoreanTimeWithServerOffset) {
    // 15:00 UTC is 00:00 of the next day in Korean time (UTC+9), which is what now() reports.
    ManualClock clock(QDateTime(QDate(2026, 12, 14), QTime(15, 0), Qt::UTC));
    EXPECT_EQ(clock.now().toString(QStringLiteral("yyyy-MM-dd HH:mm")), QStringLiteral("2026-12-15 00:00"));
    // The server time is five minutes ahead of the clock's Korean time, so the offset is 300000
    // ms, and one more second moves now() to 00:05:01.
    clock.setServerTime(QDateTime(QDate(2026, 12, 15), QTime(0, 5)));
    EXPECT_EQ(clock.offsetMs(), 5 * 60 * 1000);
    clock.advanceMs(1000);
    EXPECT_EQ(clock.now().time(), QTime(0, 5, 1));
}

// The map page comes from the order server over HTTP unless [hosts] map names a whole
// address, whose scheme (HTTPS among them) and port it then keeps.
TEST(Config, MapPageFollowsAWholeMapAddressElseTheOrderServer) {
    struct Case {
        const char *map;
        const char *expected;
    };
    const Case cases[] = {
        {"", "http://127.0.0.1:8080/api/daum/dmap.html"},
        {"maps.example", "http://127.0.0.1:8080/api/daum/dmap.html"}, // a bare name: not an address
        {"https://maps.example", "https://maps.example/api/daum/dmap.html"},
        {"https://maps.example:8443/ignored?q=1", "https://maps.example:8443/api/daum/dmap.html"},
        {"http://maps.example", "http://maps.example/api/daum/dmap.html"},
        {"file:///etc", "http://127.0.0.1:8080/api/daum/dmap.html"}, // no web address
    };
    for (const Case &c : cases) {
        Config config;
        config.setHost(QStringLiteral("order"), QStringLiteral("order.example"));
        config.setEndpoint(QStringLiteral("order"), 80, QStringLiteral("127.0.0.1:8080"));
        config.setHost(QStringLiteral("map"), QString::fromLatin1(c.map));
        // Only the scheme, host and port of the map address survive; its path and query are
        // replaced by the page path.
        EXPECT_EQ(config.mapPageUrl(QStringLiteral("/api/daum/dmap.html")).toString(), QLatin1String(c.expected))
            << c.map;
    }
}

TEST(Config, ResolvesRolePortsThroughEndpointsAndKeepsTlsOfTheAskedPort) {
    // TempHome gives loadDefault a private home folder, so the save and the load meet in the same
    // quenbypc.conf.
    TempHome home;
    Config c;
    c.setHost(QStringLiteral("order"), QStringLiteral("order.example"));
    c.setEndpoint(QStringLiteral("order"), 45626, QStringLiteral("127.0.0.1:9443"));
    c.setRequestKeyAddend(123);
    ASSERT_TRUE(c.save(home.file(QStringLiteral("quenbypc.conf"))));

    const Config r = Config::loadDefault();
    EXPECT_EQ(r.requestKeyAddend(), 123);
    // Port 0 has no endpoint, so the role's host is kept with port 80 and no TLS.
    Endpoint plain = r.resolve(QStringLiteral("order"), 0);
    EXPECT_EQ(plain.host, QStringLiteral("order.example"));
    EXPECT_EQ(plain.port, 80);
    EXPECT_FALSE(plain.tls);
    // Port 45626 has an endpoint, so its address replaces host and port, and TLS is on for that
    // port.
    Endpoint tls = r.resolve(QStringLiteral("order"), 45626);
    EXPECT_EQ(tls.host, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(tls.port, 9443);
    EXPECT_TRUE(tls.tls);
    // setSystemClock was never set here and reads false after loading.
    EXPECT_FALSE(r.setSystemClock());
}
