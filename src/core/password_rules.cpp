/*
 * Filters and checks password text against a fixed set of ASCII lowercase letters, ASCII digits
 * and six punctuation marks.
 */
#include "core/password_rules.h"


namespace {

bool IsAsciiDigit(QChar ch) { return ch >= QLatin1Char('0') && ch <= QLatin1Char('9'); }

} // namespace

QString KeepPasswordChars(const QString &text) {
    QString out;
    for (QChar ch : text) {
        if ((ch >= QLatin1Char('a') && ch <= QLatin1Char('z')) || IsAsciiDigit(ch) ||
            QStringView(u"!#$*@^").contains(ch))
            out.append(ch);
    }
    return out;
}

bool PasswordHasAllKinds(const QString &text) {
    bool special = false;
    bool letter = false;
    bool digit = false;
    for (QChar ch : text) {
        // The flags only ever turn on, so the loop needs no early exit; capitals and other
        // characters count for no kind.
        special = special || QStringView(u"!#$*@^").contains(ch);
        letter = letter || (ch >= QLatin1Char('a') && ch <= QLatin1Char('z'));
        digit = digit || IsAsciiDigit(ch);
    }
    return special && letter && digit;
}
