#include "addresses/hangul.h"

#include "core/cp949.h"

#include <array>
#include <vector>

namespace {

constexpr char16_t kFirstSyllable = 0xAC00;
constexpr char16_t kLastSyllable = 0xD7A3;
constexpr int kSyllableCount = kLastSyllable - kFirstSyllable + 1; // 11172
constexpr int kPerInitial = 21 * 28;                                // 588
constexpr int kPerVowel = 28;

bool IsSyllable(char16_t c) { return c >= kFirstSyllable && c <= kLastSyllable; }

struct KeyRange {
    char16_t key;
    ConsonantRange range;
};

// The ranges of the plain consonants as CP949 codes of syllables. A plain consonant
// and its double form are neighbours in the code page, so each key is one range:
// ㄱ runs from 가 (B0A1) to just below 나 (B3AA) and so covers ㄲ (까 B1EE ..).
constexpr std::array<KeyRange, 14> kRanges{{
    {u'ㄱ', {0xB0A1, 0xB3A9}}, // 가 .. 깊, 까 .. below 나
    {u'ㄴ', {0xB3AA, 0xB4D8}}, // 나 .. 닢
    {u'ㄷ', {0xB4D9, 0xB6F2}}, // 다 .. 딪, 따 .. below 라
    {u'ㄹ', {0xB6F3, 0xB8B5}}, // 라 .. 링
    {u'ㅁ', {0xB8B6, 0xB9D8}}, // 마 .. 밑
    {u'ㅂ', {0xB9D9, 0xBBE6}}, // 바 .. 빛, 빠 .. below 사
    {u'ㅅ', {0xBBE7, 0xBEC5}}, // 사 .. 싶, 싸 .. below 아
    {u'ㅇ', {0xBEC6, 0xC0D9}}, // 아 .. 잎
    {u'ㅈ', {0xC0DA, 0xC2F6}}, // 자 .. 짚, 짜 .. below 차
    {u'ㅊ', {0xC2F7, 0xC4AA}}, // 차 .. 칭
    {u'ㅋ', {0xC4AB, 0xC5B7}}, // 카 .. 킹
    {u'ㅌ', {0xC5B8, 0xC6C3}}, // 타 .. 팅
    {u'ㅍ', {0xC6C4, 0xC7CE}}, // 파 .. 핑
    {u'ㅎ', {0xC7CF, 0xC8FE}}, // 하 .. 힝
}};

// CP949 code of every Hangul syllable, made once: the code page holds all 11172, the
// common ones in the KS X 1001 area and the others in the extended area. Empty when the
// converter is missing, and then names are encoded one by one.
const std::vector<quint16> &SyllableCodes() {
    static const std::vector<quint16> codes = [] {
        QString all(kSyllableCount, Qt::Uninitialized);
        for (int i = 0; i < kSyllableCount; ++i)
            all[i] = QChar(static_cast<char16_t>(kFirstSyllable + i));
        const QByteArray bytes = cp949::Encode(all);
        std::vector<quint16> out;
        if (bytes.size() != 2 * kSyllableCount)
            return out;
        out.resize(kSyllableCount);
        for (int i = 0; i < kSyllableCount; ++i) {
            out[static_cast<size_t>(i)] = static_cast<quint16>(
                (static_cast<unsigned char>(bytes[2 * i]) << 8) |
                static_cast<unsigned char>(bytes[2 * i + 1]));
        }
        return out;
    }();
    return codes;
}

// First two bytes of the name as a big-endian number; a missing second byte reads as 0,
// which orders the same as comparing the bytes as a text.
quint16 LeadingCode(const QByteArray &bytes) {
    if (bytes.isEmpty())
        return 0;
    const auto b0 = static_cast<unsigned char>(bytes[0]);
    const auto b1 = bytes.size() > 1 ? static_cast<unsigned char>(bytes[1]) : 0;
    return static_cast<quint16>((b0 << 8) | b1);
}

quint16 LeadingCode(const QString &name) {
    if (name.isEmpty())
        return 0;
    const char16_t c = name.at(0).unicode();
    // A one-byte first character can only be matched by "abc"; the byte after it never
    // reaches a consonant range, whose first bytes are all B0 and above.
    if (c < 0x80)
        return static_cast<quint16>(c << 8);
    if (IsSyllable(c)) {
        const auto &codes = SyllableCodes();
        if (!codes.empty())
            return codes[static_cast<size_t>(c - kFirstSyllable)];
    }
    return LeadingCode(cp949::Encode(name.left(2)));
}

bool MatchesCode(quint16 code, const QString &key) {
    if (code == 0)
        return false;
    if (key == QLatin1String("abc")) {
        const int b0 = code >> 8;
        return (b0 >= 'A' && b0 <= 'Z') || (b0 >= 'a' && b0 <= 'z');
    }
    const auto range = ConsonantRangeFor(key);
    return range && code >= range->from && code <= range->to;
}

} // namespace

const QString &HangulSyllable::InitialLetters() {
    static const QString s = QStringLiteral("ㄱㄲㄴㄷㄸㄹㅁㅂㅃㅅㅆㅇㅈㅉㅊㅋㅌㅍㅎ");
    return s;
}

const QString &HangulSyllable::VowelLetters() {
    static const QString s = QStringLiteral("ㅏㅐㅑㅒㅓㅔㅕㅖㅗㅘㅙㅚㅛㅜㅝㅞㅟㅠㅡㅢㅣ");
    return s;
}

const QString &HangulSyllable::FinalLetters() {
    static const QString s = QStringLiteral(" ㄱㄲㄳㄴㄵㄶㄷㄹㄺㄻㄼㄽㄾㄿㅀㅁㅂㅄㅅㅆㅇㅈㅊㅋㅌㅍㅎ");
    return s;
}

bool HangulSyllable::Decompose(QChar ch, QChar &initial, QChar &vowel, QChar &finalLetter) {
    if (!IsSyllable(ch.unicode()))
        return false;
    const int n = ch.unicode() - kFirstSyllable;
    initial = InitialLetters().at(n / kPerInitial);
    vowel = VowelLetters().at((n % kPerInitial) / kPerVowel);
    finalLetter = FinalLetters().at(n % kPerVowel);
    return true;
}

QString HangulSyllable::Initials(const QString &text) {
    // The initials in composition order, as plain code units for a quick lookup.
    static constexpr char16_t kInitials[] = u"ㄱㄲㄴㄷㄸㄹㅁㅂㅃㅅㅆㅇㅈㅉㅊㅋㅌㅍㅎ";
    QString out(text.size(), Qt::Uninitialized);
    const QChar *src = text.constData();
    QChar *dst = out.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = src[i].unicode();
        dst[i] = IsSyllable(c) ? QChar(kInitials[(c - kFirstSyllable) / kPerInitial]) : src[i];
    }
    return out;
}

QByteArray HangulSyllable::Initials(const QByteArray &cp949Text) {
    return cp949::Encode(Initials(cp949::Decode(cp949Text)));
}

std::optional<ConsonantRange> ConsonantRangeFor(const QString &key) {
    if (key.size() != 1)
        return std::nullopt;
    for (const KeyRange &r : kRanges) {
        if (key.at(0).unicode() == r.key)
            return r.range;
    }
    return std::nullopt;
}

bool MatchesInitials(const QString &name, const QString &key) {
    return MatchesCode(LeadingCode(name), key);
}

bool MatchesInitials(const QByteArray &cp949Name, const QString &key) {
    return MatchesCode(LeadingCode(cp949Name), key);
}
