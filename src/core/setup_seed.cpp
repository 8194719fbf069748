/*
 * Turns the seed file's bytes into SQL statements and tells which of them insert into Setup.
 * DecodeSeedText picks an encoding for the whole file. SplitSqlStatements walks the text one
 * character at a time with a small state machine, so that quotes, bracketed names and comments can
 * hold semicolons. IsSetupInsert tests only the head of one statement. The three functions share
 * no state.
 */
#include "core/setup_seed.h"

#include "core/cp949.h"

#include <QRegularExpression>
#include <QStringDecoder>

QString DecodeSeedText(const QByteArray &bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    // The UTF-8 text is kept only when no byte sequence failed; a single invalid sequence sends
    // the whole file to the CP949 decoder.
    if (!utf8.hasError())
        return text;
    return cp949::Decode(bytes);
}

QStringList SplitSqlStatements(const QString &text) {
    QStringList out;
    QString current;
    // A semicolon ends a statement only in Plain; every other state waits for its own closing
    // character.
    enum { Plain, Single, Double, Bracket, LineComment, BlockComment } state = Plain;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const QChar next = i + 1 < text.size() ? text.at(i + 1) : QChar();
        switch (state) {
        case Plain:
            if (c == QLatin1Char(';')) {
                if (!current.trimmed().isEmpty())
                    out << current.trimmed();
                current.clear();
                continue;
            }
            if (c == QLatin1Char('\''))
                state = Single;
            else if (c == QLatin1Char('"'))
                state = Double;
            else if (c == QLatin1Char('['))
                state = Bracket;
            else if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
                // The first '-' is dropped here and the second is dropped in LineComment, together
                // with the rest of the line; the closing newline is kept.
                state = LineComment;
                continue;
            } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
                state = BlockComment;
                ++i;
                continue;
            }
            break;
        case Single:
            if (c == QLatin1Char('\''))
                state = Plain; // a doubled quote leaves and re-enters at once
            break;
        case Double:
            if (c == QLatin1Char('"'))
                state = Plain;
            break;
        case Bracket:
            if (c == QLatin1Char(']'))
                state = Plain;
            break;
        case LineComment:
            if (c == QLatin1Char('\n'))
                state = Plain;
            else
                continue;
            break;
        case BlockComment:
            if (c == QLatin1Char('*') && next == QLatin1Char('/')) {
                ++i;
                state = Plain;
                current += QLatin1Char(' ');
            }
            continue;
        }
        current += c;
    }
    // A last statement with no closing semicolon is still returned: "A; B" gives "A" and "B".
    if (!current.trimmed().isEmpty())
        out << current.trimmed();
    return out;
}

bool IsSetupInsert(const QString &statement) {
    // The table name must be followed by blank space or '(', so "INSERT OR IGNORE INTO
    // [Setup](key1" matches but "INTO SetupX" does not.
    static const QRegularExpression re(
        QStringLiteral(R"(^\s*(INSERT(\s+OR\s+\w+)?|REPLACE)\s+INTO\s+("Setup"|\[Setup\]|`Setup`|Setup)[\s(])"),
        QRegularExpression::CaseInsensitiveOption);
    return re.match(statement).hasMatch();
}
