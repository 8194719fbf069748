#include "addresses/hangul.h"
#include "core/cp949.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <array>

namespace {
QString U(const char *utf8) { return QString::fromUtf8(utf8); }
} // namespace

TEST(Hangul, LetterTablesHaveCompositionOrderAndSize) {
    EXPECT_EQ(HangulSyllable::InitialLetters().size(), 19);
    EXPECT_EQ(HangulSyllable::VowelLetters().size(), 21);
    EXPECT_EQ(HangulSyllable::FinalLetters().size(), 28);
    EXPECT_EQ(HangulSyllable::FinalLetters().at(0), QLatin1Char(' '));
}

TEST(Hangul, DecomposeGivesInitialVowelAndFinal) {
    struct Case {
        const char *syllable, *initial, *vowel, *final_;
    };
    const std::array<Case, 6> cases{{
        {"가", "ㄱ", "ㅏ", " "},
        {"한", "ㅎ", "ㅏ", "ㄴ"},
        {"꽃", "ㄲ", "ㅗ", "ㅊ"},
        {"읽", "ㅇ", "ㅣ", "ㄺ"},
        {"값", "ㄱ", "ㅏ", "ㅄ"},
        {"힣", "ㅎ", "ㅣ", "ㅎ"}, // the last syllable of the block
    }};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.syllable);
        QChar i, v, f;
        ASSERT_TRUE(HangulSyllable::Decompose(U(c.syllable).at(0), i, v, f));
        EXPECT_EQ(QString(i), U(c.initial));
        EXPECT_EQ(QString(v), U(c.vowel));
        EXPECT_EQ(QString(f), U(c.final_));
    }
}

TEST(Hangul, DecomposeRefusesEverythingButSyllables) {
    for (char16_t c : {u'A', u'1', u'ㄱ', u'ㅏ', char16_t(0xABFF), char16_t(0xD7A4), u'漢'}) {
        QChar i = QLatin1Char('?'), v = QLatin1Char('?'), f = QLatin1Char('?');
        EXPECT_FALSE(HangulSyllable::Decompose(QChar(c), i, v, f)) << int(c);
        EXPECT_EQ(i, QLatin1Char('?'));
    }
}

TEST(Hangul, InitialsReplaceSyllablesAndKeepTheRest) {
    struct Case {
        const char *text, *initials;
    };
    const std::array<Case, 6> cases{{
        {"한국아파트", "ㅎㄱㅇㅍㅌ"},
        {"삼익아파트", "ㅅㅇㅇㅍㅌ"},
        {"e편한세상 101동", "eㅍㅎㅅㅅ 101ㄷ"},
        {"쌍용(주)", "ㅆㅇ(ㅈ)"},
        {"", ""},
        {"ABC 마트", "ABC ㅁㅌ"},
    }};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(HangulSyllable::Initials(U(c.text)), U(c.initials));
        // The byte form gives the same letters in CP949.
        EXPECT_EQ(HangulSyllable::Initials(cp949::Encode(U(c.text))), cp949::Encode(U(c.initials)));
    }
}

TEST(Hangul, ConsonantKeysMatchTheirSyllablesAndDoubleForms) {
    struct Case {
        const char *name, *key;
        bool match;
    };
    const std::array<Case, 26> cases{{
        {"가나아파트", "ㄱ", true},
        {"기린빌라", "ㄱ", true},
        {"꼬마상가", "ㄱ", true},   // double form ㄲ
        {"깊은골", "ㄱ", true},     // last before the double form
        {"나래빌", "ㄱ", false},
        {"나래빌", "ㄴ", true},
        {"닢", "ㄴ", true},         // upper bound included
        {"따봉", "ㄷ", true},
        {"라온", "ㄷ", false},
        {"링컨", "ㄹ", true},
        {"밑", "ㅁ", true},
        {"빠리", "ㅂ", true},
        {"사거리", "ㅂ", false},
        {"쌍용", "ㅅ", true},
        {"아이파크", "ㅅ", false},
        {"잎새", "ㅇ", true},
        {"짜장", "ㅈ", true},
        {"차이나", "ㅈ", false},
        {"칭따오", "ㅊ", true},
        {"킹덤", "ㅋ", true},
        {"팅커", "ㅌ", true},
        {"핑크", "ㅍ", true},
        {"힝", "ㅎ", true},
        {"하나", "ㅍ", false},
        {"Lotte", "abc", true},
        {"lotte", "abc", true},
    }};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.key);
        EXPECT_EQ(MatchesInitials(U(c.name), U(c.key)), c.match);
        EXPECT_EQ(MatchesInitials(cp949::Encode(U(c.name)), U(c.key)), c.match);
    }
}

TEST(Hangul, NamesOutsideEveryRangeAndUnknownKeys) {
    struct Case {
        const char *name, *key;
    };
    const std::array<Case, 10> cases{{
        {"101동", "abc"},   // digits are not Latin letters
        {"(주)한국", "ㅎ"}, // only the first two bytes count
        {"", "ㄱ"},
        {"", "abc"},
        {"가나", "reset"},
        {"가나", "ㄲ"},     // double consonants are not keys of their own
        {"가나", ""},
        {"가나", "ㄱㄴ"},
        {"漢陽", "ㅎ"},     // Hanja lie above the syllable rows
        {"ㄱ자", "ㄱ"},     // a bare letter is a symbol, not a syllable
    }};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.key);
        EXPECT_FALSE(MatchesInitials(U(c.name), U(c.key)));
        EXPECT_FALSE(MatchesInitials(cp949::Encode(U(c.name)), U(c.key)));
    }
}

TEST(Hangul, ExtendedAreaSyllablesFallByTheirBytes) {
    // 갂 is not in KS X 1001; CP949 puts it at 8141, below every range.
    EXPECT_EQ(cp949::Encode(U("갂")), QByteArray("\x81\x41"));
    EXPECT_FALSE(MatchesInitials(U("갂"), U("ㄱ")));
    // 쿌 starts with ㅋ but sits in the extended area at B341, between 깊 and 나:
    // by its bytes it is a ㄱ.
    EXPECT_EQ(cp949::Encode(U("쿌")), QByteArray("\xB3\x41"));
    EXPECT_TRUE(MatchesInitials(U("쿌타워"), U("ㄱ")));
    EXPECT_FALSE(MatchesInitials(U("쿌타워"), U("ㅋ")));
}

TEST(Hangul, MatchAgreesWithTheByteFormForEverySyllable) {
    // The quick lookup of syllable codes must give exactly what encoding each name gives.
    const QStringList keys = {U("ㄱ"), U("ㄴ"), U("ㄷ"), U("ㄹ"), U("ㅁ"), U("ㅂ"), U("ㅅ"),
                              U("ㅇ"), U("ㅈ"), U("ㅊ"), U("ㅋ"), U("ㅌ"), U("ㅍ"), U("ㅎ")};
    int mismatches = 0;
    int ksMatches = 0;
    for (char16_t c = 0xAC00; c <= 0xD7A3; ++c) {
        const QString name(QChar{c});
        const QByteArray bytes = cp949::Encode(name);
        int hits = 0;
        for (const QString &k : keys) {
            const bool m = MatchesInitials(name, k);
            mismatches += m != MatchesInitials(bytes, k);
            hits += m;
        }
        // A syllable of the common rows matches exactly the key of its own initial.
        if (static_cast<unsigned char>(bytes[0]) >= 0xB0 &&
            static_cast<unsigned char>(bytes[1]) >= 0xA1) {
            ASSERT_EQ(hits, 1) << int(c);
            QChar i, v, f;
            ASSERT_TRUE(HangulSyllable::Decompose(QChar{c}, i, v, f));
            const QString plain = HangulSyllable::InitialLetters().at(
                HangulSyllable::InitialLetters().indexOf(i) -
                (QStringLiteral("ㄲㄸㅃㅆㅉ").contains(i) ? 1 : 0));
            ksMatches += MatchesInitials(name, plain);
        }
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(ksMatches, 2350); // every syllable of KS X 1001
}
