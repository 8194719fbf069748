#pragma once
// Hangul syllables: splitting a syllable into its letters, the initial consonants of a
// text (한국아파트 -> ㅎㄱㅇㅍㅌ), and the consonant-key match the address book filters
// with. The match compares the first two CP949 bytes of a name against the byte ranges
// of the syllables that start with the key's consonant (or its double form).

#include <QByteArray>
#include <QChar>
#include <QString>

#include <optional>

class HangulSyllable {
public:
    // Letters in the order of the Unicode syllable composition: 19 initials, 21 vowels
    // and 28 finals (the first final is a blank: a syllable without final).
    static const QString &InitialLetters();
    static const QString &VowelLetters();
    static const QString &FinalLetters();

    // For a syllable U+AC00..U+D79F, its initial, vowel and final as compatibility
    // letters (final ' ' when it has none) and true; false for any other character,
    // leaving the outputs untouched.
    static bool Decompose(QChar ch, QChar &initial, QChar &vowel, QChar &finalLetter);

    // The text with every Hangul syllable replaced by its initial consonant; every other
    // character is kept.
    static QString Initials(const QString &text);
    // The same on CP949 bytes: decoded, reduced, encoded again.
    static QByteArray Initials(const QByteArray &cp949Text);
};

// The CP949 byte range of one consonant key; a name matches when its first two bytes,
// read as a big-endian number (a missing second byte reads as 0), lie in [from, to].
struct ConsonantRange {
    quint16 from;
    quint16 to;
};

// The range of a key "ㄱ" .. "ㅎ" (the 14 plain consonants; each covers its double
// form). Nothing for "abc", "reset" or any other text.
std::optional<ConsonantRange> ConsonantRangeFor(const QString &key);

// True when the name starts as the key says: for "ㄱ" .. "ㅎ" by the CP949 ranges above,
// for "abc" when the first byte is a Latin letter A-Z or a-z. Any other key (including
// "reset") matches nothing: callers decide what "reset" shows.
bool MatchesInitials(const QString &name, const QString &key);
// The same for a name already in CP949 bytes.
bool MatchesInitials(const QByteArray &cp949Name, const QString &key);
