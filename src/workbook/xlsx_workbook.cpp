/*
 * Writes a one-sheet .xlsx through libxlsxwriter. The constructor makes an owner-only temporary
 * file beside the target, opens a constant-memory workbook on it, builds eight formats and writes
 * the header row. addRow() then writes one row at a time: a Number or DateTime cell whose text
 * parses is stored as a number or date, any other cell as text, and each column's width is widened
 * as it goes. commit() applies the widths, freezes the header, closes the workbook, syncs the
 * temporary file and renames it over the target. After the first error, or after a commit, every
 * addRow() and commit() returns false.
 */
#include "workbook/xlsx_workbook.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QTime>

#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr double kMinWidth = 6;
constexpr double kMaxWidth = 60;
// Excel keeps at most 32,767 characters in a cell.
constexpr qsizetype kMaxCellChars = 32767;
// Beyond this a number would lose digits as a spreadsheet's double.
constexpr int kMaxNumberDigits = 15;

// A text as XML can carry it: control characters other than tab and line feed are
// dropped, and line breaks become line feeds.
QString CellText(const QString &text) {
    // Fast path: text without control characters comes back as it is. A lone \r also counts as a
    // control character, so it reaches the rewrite below.
    bool plain = true;
    for (const QChar c : text)
        if (c.unicode() < 0x20 && c != QLatin1Char('\t') && c != QLatin1Char('\n'))
            plain = false;
    if (plain)
        return text;
    QString out = text;
    // CRLF is replaced first, so "a\r\nb" becomes "a\nb" and not two line feeds; any \r left after
    // that becomes \n.
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    out.removeIf([](QChar c) { return c.unicode() < 0x20 && c != QLatin1Char('\t') && c != QLatin1Char('\n'); });
    return out;
}

// The UTF-8 of a text, cut to what a cell holds (never inside a surrogate pair).
QByteArray CellBytes(const QString &text) {
    QString t = CellText(text);
    if (t.size() > kMaxCellChars) {
        qsizetype end = kMaxCellChars;
        // Length is counted in UTF-16 units. If the 32,767th unit is the high half of a surrogate
        // pair, the cut falls before it, at 32,766 units, and the whole character is dropped.
        if (t.at(end - 1).isHighSurrogate())
            --end;
        t.truncate(end);
    }
    return t.toUtf8();
}

// A plain whole or decimal number of at most 15 digits; nullopt for any other text.
std::optional<double> NumberOf(const QString &text) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    if (n > 0 && text.at(0) == QLatin1Char('-'))
        ++i;
    // point is only ever 0 or 1, so afterPoint counts the digits after the dot. "-12.50" gives 4
    // digits, 2 of them after the point. "1." is rejected and ".5" is accepted. "1e5", "+1",
    // "1,000" and "-" are all rejected.
    int digits = 0, point = 0, afterPoint = 0;
    for (; i < n; ++i) {
        const QChar c = text.at(i);
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            ++digits;
            afterPoint += point;
        } else if (c == QLatin1Char('.') && point == 0) {
            point = 1;
        } else {
            return std::nullopt;
        }
    }
    // A 16-digit string stays text, since a double keeps only about 15 decimal digits exactly.
    if (digits == 0 || digits > kMaxNumberDigits || (point == 1 && afterPoint == 0))
        return std::nullopt;
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

int DigitsAt(const QString &t, int pos, int width) {
    int n = 0;
    for (int i = pos; i < pos + width; ++i) {
        const QChar c = t.at(i);
        // A non-digit yields -1, which makes the QDate or QTime built from it invalid, so StampOf
        // rejects the text. Callers must keep pos + width within the string.
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
        n = n * 10 + (c.unicode() - '0');
    }
    return n;
}

struct Stamp {
    lxw_datetime value;
    bool hasTime;
};

// "yyyy-MM-dd", "yyyy-MM-dd HH:mm" or "yyyy-MM-dd HH:mm:ss" of a real day and time from 1900 on.
std::optional<Stamp> StampOf(const QString &t) {
    const qsizetype n = t.size();
    // The length is checked first, so every later at() is in bounds; positions 4 and 7 must be
    // dashes.
    if ((n != 10 && n != 16 && n != 19) || t.at(4) != QLatin1Char('-') || t.at(7) != QLatin1Char('-'))
        return std::nullopt;
    const QDate day(DigitsAt(t, 0, 4), DigitsAt(t, 5, 2), DigitsAt(t, 8, 2));
    // QDate rejects impossible days such as February 30, and years before 1900 are refused as
    // well.
    if (!day.isValid() || day.year() < 1900)
        return std::nullopt;
    // hasTime depends on length alone: 16 and 19 characters carry a time, while 10 characters is a
    // day at midnight.
    Stamp s{{day.year(), day.month(), day.day(), 0, 0, 0}, n > 10};
    if (n == 10)
        return s;
    if (t.at(10) != QLatin1Char(' ') || t.at(13) != QLatin1Char(':') || (n == 19 && t.at(16) != QLatin1Char(':')))
        return std::nullopt;
    // The 16-character form has no seconds and takes 0. QTime rejects hour 24 or minute 60.
    const QTime time(DigitsAt(t, 11, 2), DigitsAt(t, 14, 2), n == 19 ? DigitsAt(t, 17, 2) : 0);
    if (!time.isValid())
        return std::nullopt;
    s.value.hour = time.hour();
    s.value.min = time.minute();
    s.value.sec = time.second();
    return s;
}

// How wide a text shows, in the sheet's character widths: Hangul and other wide
// characters take two.
double ShownWidth(const QString &text) {
    // The width is that of the longest line, so "가나\nabc" gives max(4, 3) = 4.
    double width = 0, line = 0;
    for (const QChar c : text) {
        if (c == QLatin1Char('\n')) {
            width = std::max(width, line);
            line = 0;
            continue;
        }
        const char16_t u = c.unicode();
        const bool wide = (u >= 0x1100 && u <= 0x11FF) || (u >= 0x2E80 && u <= 0xA4CF) ||
                          (u >= 0xAC00 && u <= 0xD7A3) || (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFF00 && u <= 0xFF60);
        line += wide ? 2 : 1;
    }
    return std::max(width, line);
}

// Digits grouped by thousands, as "#,##0" shows a number.
double NumberWidth(double value) {
    // The cast drops any fraction, as "#,##0" shows none. 1234567 gives 7 digits + 2 commas = 9;
    // -1000 gives 4 + 1 comma + 1 sign = 6.
    const QString digits = QString::number(static_cast<qint64>(value < 0 ? -value : value));
    return static_cast<double>(digits.size() + (digits.size() - 1) / 3 + (value < 0 ? 1 : 0));
}

} // namespace

class XlsxWorkbook final : public WorkbookSheet {
public:
    XlsxWorkbook(const QString &path, const QString &sheetName, const QList<WorkbookColumn> &columns);
    ~XlsxWorkbook() override { close(); } // the temporary file goes with `file`
    bool ok() const override { return error.isEmpty(); }
    QString errorString() const override { return error; }
    bool addRow(const QStringList &cells, bool bold) override;
    bool commit() override;

private:
    QString path;
    QList<WorkbookColumn> columns;
    QList<double> widths;
    // Keeps the temporary name alive and removes that file when destroyed, until commit() turns
    // auto-removal off.
    std::unique_ptr<QTemporaryFile> file;
    lxw_workbook *book = nullptr;
    lxw_worksheet *sheet = nullptr;
    // Formats by [bold][kind]: text, number, date-time, date.
    lxw_format *formats[2][4] = {};
    // Row 0 holds the headers. In constant-memory mode rows must be written in ascending order,
    // and this counter only ever moves forward.
    lxw_row_t nextRow = 0;
    QString error;
    bool committed = false;

    bool fail(const QString &why) {
        if (error.isEmpty())
            error = why;
        return false;
    }
    bool check(lxw_error result) { return result == LXW_NO_ERROR || fail(QString::fromUtf8(lxw_strerror(result))); }
    void widen(int column, double width) { widths[column] = std::max(widths[column], width); }

    bool write(int column, const QString &text, bool bold) {
        // An empty text writes no cell and leaves the column width unchanged.
        if (text.isEmpty())
            return true;
        const auto col = static_cast<lxw_col_t>(column);
        lxw_format **f = formats[bold ? 1 : 0];
        switch (columns.at(column).type) {
        case CellType::Number:
            if (const auto value = NumberOf(text)) {
                widen(column, NumberWidth(*value));
                return check(worksheet_write_number(sheet, nextRow, col, *value, f[1]));
            }
            // Text that does not parse, such as "12,000" in a Number column, falls through and is
            // stored as text with the "@" format.
            break;
        case CellType::DateTime:
            if (auto stamp = StampOf(text)) {
                widen(column, stamp->hasTime ? 19 : 10);
                // A date with a time uses format 2 and a date alone format 3; the widths 19 and 10
                // match the shown lengths of those formats.
                return check(worksheet_write_datetime(sheet, nextRow, col, &stamp->value, f[stamp->hasTime ? 2 : 3]));
            }
            break;
        case CellType::Text:
            break;
        }
        widen(column, ShownWidth(text));
        return check(worksheet_write_string(sheet, nextRow, col, CellBytes(text).constData(), f[0]));
    }

    // Writes the file out (or throws it away) and frees the library's workbook.
    lxw_error close() {
        if (!book)
            return LXW_NO_ERROR;
        // book is cleared before workbook_close(), so the destructor that runs after commit()
        // finds nothing to close.
        lxw_workbook *b = book;
        book = nullptr;
        sheet = nullptr;
        return workbook_close(b);
    }
};

XlsxWorkbook::XlsxWorkbook(const QString &chosen, const QString &sheetName, const QList<WorkbookColumn> &columnList)
    : path(chosen), columns(columnList), widths(columnList.size(), kMinWidth) {

    // The temporary file beside the chosen one is created owner-only (0600); the library
    // writes into it and keeps its permissions.
    const QFileInfo target(path);
    // The temporary name is ".<name>.XXXXXX" in the target's own directory, so the final rename
    // stays on one filesystem.
    file = std::make_unique<QTemporaryFile>(target.absolutePath() + QStringLiteral("/.") + target.fileName() +
                                            QStringLiteral(".XXXXXX"));
    if (!file->open()) {
        fail(file->errorString());
        return;
    }
    // Only Qt's handle is closed; the file and its name stay for the library to open by name.
    file->close();

    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    book = workbook_new_opt(QFile::encodeName(file->fileName()).constData(), &options);
    if (!book) {
        fail(QStringLiteral("workbook"));
        return;
    }
    // Sheet names are cut to 31 characters, counted here in UTF-16 units.
    sheet = workbook_add_worksheet(book, sheetName.left(31).toUtf8().constData());
    if (!sheet) {
        fail(QStringLiteral("worksheet"));
        return;
    }
    const char *numberFormats[4] = {"@", "#,##0", "yyyy-mm-dd hh:mm:ss", "yyyy-mm-dd"};
    for (int bold = 0; bold < 2; ++bold)
        for (int kind = 0; kind < 4; ++kind) {
            lxw_format *f = workbook_add_format(book);
            format_set_num_format(f, numberFormats[kind]);
            if (bold)
                format_set_bold(f);
            formats[bold][kind] = f;
        }
    for (int c = 0; c < columns.size() && ok(); ++c) {
        const QString &header = columns.at(c).header;
        // The loop stops at the first failed header write. A two-syllable Hangul header gives
        // ShownWidth 4, plus 2, which is 6.
        widen(c, ShownWidth(header) + 2); // the bold header and the filter arrow
        check(
            worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(c), CellBytes(header).constData(), formats[1][0]));
    }
    nextRow = 1;
}

bool XlsxWorkbook::addRow(const QStringList &cells, bool bold) {
    if (!ok() || committed)
        return false;
    if (nextRow >= LXW_ROW_MAX)
        return fail(QStringLiteral("한 시트에 담을 수 있는 행 수(1,048,576)를 넘었습니다."));
    // Cells beyond the column count are ignored, and a short row leaves its last columns empty.
    const int count = std::min<int>(static_cast<int>(cells.size()), static_cast<int>(columns.size()));
    for (int c = 0; c < count; ++c)
        if (!write(c, cells.at(c), bold))
            return false;
    ++nextRow;
    return true;
}

bool XlsxWorkbook::commit() {
    if (!ok() || committed)
        return false;
    for (int c = 0; c < columns.size(); ++c)
        check(worksheet_set_column(sheet, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c),
                                   std::min(widths.at(c) + 1, kMaxWidth), nullptr));
    worksheet_freeze_panes(sheet, 1, 0);
    // The check() results in the loop above are not tested one by one; ok() afterwards catches a
    // set_column error as well as a failed close.
    if (!check(close()) || !ok())
        return false;

    // On disk before it replaces the chosen file, so that a crash leaves the old file or the whole new one.
    const QByteArray temp = QFile::encodeName(file->fileName());
    const int fd = ::open(temp.constData(), O_RDONLY | O_CLOEXEC);
    const bool synced = fd >= 0 && ::fsync(fd) == 0;
    // errno is read before ::close() can overwrite it; if open failed, it holds open's error.
    const int syncError = errno;
    if (fd >= 0)
        ::close(fd);
    if (!synced)
        return fail(QString::fromLocal8Bit(std::strerror(syncError)));
    // Within one filesystem, rename() replaces the target in a single step.
    if (std::rename(temp.constData(), QFile::encodeName(path).constData()) != 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    // The temporary name no longer exists after the rename, so removal on destruction is turned
    // off.
    file->setAutoRemove(false);
    committed = true;
    return true;
}

std::unique_ptr<WorkbookSheet> CreateXlsxWorkbook(const QString &path, const QString &sheetName,
                                                  const QList<WorkbookColumn> &columns) {
    return std::make_unique<XlsxWorkbook>(path, sheetName, columns);
}

std::unique_ptr<WorkbookSheet> XlsxWorkbookModule::createWorkbook(const QString &path, const QString &sheetName,
                                                                  const QList<WorkbookColumn> &columns) {
    return CreateXlsxWorkbook(path, sheetName, columns);
}
