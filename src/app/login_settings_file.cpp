/*
 * Reads and writes the login settings file by hand, as CP949 text lines, and supplies the UU
 * encoding used for the stored ID. read walks the lines, tracking whether it is inside an "ON"
 * section, and picks out the three keys. write rereads the same lines, removes those keys from
 * every "ON" section and inserts fresh ones after the first header, then replaces the whole file.
 * Keys and section names match without regard to case.
 */
#include "app/login_settings_file.h"

#include "core/cp949.h"
#include "core/paths.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

namespace {

// At most 45 bytes go on one UU line, so the length character fits the 6-bit alphabet; UuDecode
// rejects any larger count.
constexpr int kLineBytes = 45;

// Zero is written as the backquote rather than a space, so the encoded value has no spaces for the
// trimming in read to strip. UuValue maps both characters back to zero, since (0x60 - 0x20) & 0x3F
// is 0.
char UuChar(int sextet) { return sextet == 0 ? '`' : static_cast<char>(sextet + 0x20); }

// The sextet of a UU character; -1 for a character outside the alphabet.
int UuValue(char c) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u > 0x60)
        return -1;
    return (u - 0x20) & 0x3F;
}

const QString kSection = QStringLiteral("ON");
const QString kId = QStringLiteral("C_I");
const QString kPass = QStringLiteral("C_P");
const QString kMulti = QStringLiteral("C_M");

bool IsSectionHeader(const QString &line, QString *name = nullptr) {
    const QString t = line.trimmed();
    if (t.size() < 2 || !t.startsWith(QLatin1Char('[')) || !t.endsWith(QLatin1Char(']')))
        return false;
    if (name)
        *name = t.mid(1, t.size() - 2).trimmed();
    return true;
}

// The key of a "key=value" line, trimmed; empty for any other line.
QString KeyOf(const QString &line) {
    // The check eq > 0 means a line beginning with '=' has no key and is passed over.
    const int eq = line.indexOf(QLatin1Char('='));
    return eq > 0 ? line.left(eq).trimmed() : QString();
}

QStringList ReadLines(const QString &path, bool *ok) {
    QFile f(path);
    *ok = f.open(QIODevice::ReadOnly);
    if (!*ok)
        return {};
    QString text = cp949::Decode(f.readAll());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    // This drops the empty piece after a final line break, so a read-then-write round trip does
    // not add a blank line.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

QByteArray UuEncode(const QByteArray &data) {
    QByteArray out;
    // Example: 4 bytes make one line. It holds the length character for 4, then two groups of four
    // characters, and the second group encodes two zero fill bytes.
    for (qsizetype start = 0; start < data.size(); start += kLineBytes) {
        const QByteArray line = data.mid(start, kLineBytes);
        out.append(UuChar(static_cast<int>(line.size())));
        for (qsizetype i = 0; i < line.size(); i += 3) {
            const auto b0 = static_cast<unsigned char>(line[i]);
            const auto b1 = i + 1 < line.size() ? static_cast<unsigned char>(line[i + 1]) : 0;
            const auto b2 = i + 2 < line.size() ? static_cast<unsigned char>(line[i + 2]) : 0;
            out.append(UuChar(b0 >> 2));
            out.append(UuChar(((b0 & 0x03) << 4) | (b1 >> 4)));
            out.append(UuChar(((b1 & 0x0F) << 2) | (b2 >> 6)));
            out.append(UuChar(b2 & 0x3F));
        }
    }
    return out;
}

std::optional<QByteArray> UuDecode(const QByteArray &text) {
    QByteArray out;
    qsizetype pos = 0;
    while (pos < text.size()) {
        const int count = UuValue(text[pos]);
        // A zero or oversized count is malformed. An empty input never enters the loop and decodes
        // to an empty array.
        if (count <= 0 || count > kLineBytes)
            return std::nullopt;
        ++pos;
        // Four characters per three bytes, rounded up: a count of 4 needs (4 + 2) / 3 * 4 = 8
        // characters.
        const qsizetype chars = (count + 2) / 3 * 4;
        if (pos + chars > text.size())
            return std::nullopt;
        QByteArray line;
        for (qsizetype i = 0; i < chars; i += 4) {
            int v[4];
            for (int k = 0; k < 4; ++k) {
                v[k] = UuValue(text[pos + i + k]);
                if (v[k] < 0)
                    return std::nullopt;
            }
            line.append(static_cast<char>((v[0] << 2) | (v[1] >> 4)));
            line.append(static_cast<char>(((v[1] & 0x0F) << 4) | (v[2] >> 2)));
            line.append(static_cast<char>(((v[2] & 0x03) << 6) | v[3]));
        }
        // Only count bytes are kept, which cuts the fill; in the example, 6 decoded bytes shrink
        // to 4.
        out.append(line.left(count));
        pos += chars;
    }
    return out;
}

LoginSettingsFile::LoginSettingsFile(QString path) : path_(std::move(path)) {
    if (path_.isEmpty())
        path_ = Paths::LoginSettingsPath();
}

bool LoginSettingsFile::exists() const { return QFileInfo::exists(path_); }

std::optional<LoginSettings> LoginSettingsFile::read() const {
    bool ok = false;
    const QStringList lines = ReadLines(path_, &ok);
    if (!ok)
        return std::nullopt;
    LoginSettings s;
    bool inSection = false;
    for (const QString &line : lines) {
        QString name;
        if (IsSectionHeader(line, &name)) {
            inSection = name.compare(kSection, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inSection)
            continue;
        const QString key = KeyOf(line);
        // For a line without '=', this takes the whole line, but its key is empty and matches
        // nothing. A later duplicate key overwrites an earlier one.
        const QString value = line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed();
        if (key.compare(kId, Qt::CaseInsensitive) == 0)
            s.id = cp949::Decode(UuDecode(value.toLatin1()).value_or(QByteArray()));
        else if (key.compare(kPass, Qt::CaseInsensitive) == 0)
            s.passwordKept = !value.isEmpty();
        else if (key.compare(kMulti, Qt::CaseInsensitive) == 0)
            s.multishow = value;
    }
    return s;
}

bool LoginSettingsFile::write(const LoginSettings &settings) const {
    bool ok = false;
    // A missing or unreadable file leaves lines empty, so the file is written with only the
    // section and its three keys.
    QStringList lines = ReadLines(path_, &ok);
    const QStringList ours{
        kId + QLatin1Char('=') + QString::fromLatin1(UuEncode(cp949::Encode(settings.id))),
        kPass + QLatin1Char('=') + (settings.passwordKept ? LoginSettings::keptMarker() : QString()),
        kMulti + QLatin1Char('=') + settings.multishow,
    };

    // Drop our keys wherever the section has them, then put them right after its header.
    qsizetype header = -1;
    bool inSection = false;
    for (qsizetype i = 0; i < lines.size();) {
        QString name;
        if (IsSectionHeader(lines[i], &name)) {
            inSection = name.compare(kSection, Qt::CaseInsensitive) == 0;
            if (inSection && header < 0)
                header = i;
            ++i;
            continue;
        }
        const QString key = KeyOf(lines[i]);
        if (inSection && (key.compare(kId, Qt::CaseInsensitive) == 0 ||
                          key.compare(kPass, Qt::CaseInsensitive) == 0 ||
                          key.compare(kMulti, Qt::CaseInsensitive) == 0)) {
            lines.removeAt(i);
            continue;
        }
        ++i;
    }
    // When there is no "ON" section, one is appended, after a blank line if the file's last line
    // has text.
    if (header < 0) {
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
            lines.append(QString());
        lines.append(QLatin1Char('[') + kSection + QLatin1Char(']'));
        header = lines.size() - 1;
    }
    for (qsizetype k = 0; k < ours.size(); ++k)
        lines.insert(header + 1 + k, ours[k]);

    Paths::EnsureDir(QFileInfo(path_).absolutePath());
    // QSaveFile replaces the target only on commit, so a failed write leaves the old file as it
    // was. Lines are joined with CRLF and end with one.
    QSaveFile f(path_);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(cp949::Encode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
    return f.commit();
}
