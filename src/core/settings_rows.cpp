/*
 * Reads and writes the Setup table, whose rows are keyed by key1 and key2 and carry eight int and
 * eight value columns. The generic functions bind every value and build UPDATE statements from a
 * column count alone. The typed sections below them map fixed key pairs to structs: the login rows
 * under myinfo, the option rows through Setting and Field tuples, the store position under
 * company/tm128, message templates keyed by line number, and grid layouts keyed by column name.
 * Load functions insert a missing row with defaults; Read functions leave the table alone.
 */
#include "core/settings_rows.h"

#include "core/wire_text.h"
#include "core/numbers.h"
#include "core/local_query.h"
#include "core/store_errors.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include <tuple>

namespace {

// Column positions are fixed: key1 and key2 at 0 and 1, int1-int8 at 2-9 and value1-value8 at
// 10-17, which is what RowFrom indexes.
const QString kSelectRow = QStringLiteral(
    "SELECT key1, key2, int1, int2, int3, int4, int5, int6, int7, int8, "
    "value1, value2, value3, value4, value5, value6, value7, value8 "
    "FROM Setup WHERE key1 = ? AND key2 = ?");

const QString kInsertRow = QStringLiteral(
    "INSERT INTO Setup (key1, key2, int1, int2, int3, int4, int5, int6, int7, int8, "
    "value1, value2, value3, value4, value5, value6, value7, value8) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");

const QString kMyInfo = QStringLiteral("myinfo");

// The text of a column as the program reads it: NULL is empty.
QString ColumnText(const QSqlQuery &query, int index) {
    const QVariant v = query.value(index);
    return v.isNull() ? QString() : v.toString();
}

// Reads the record the query currently stands on; every cell comes in as text, the ints included.
SetupRow RowFrom(const QSqlQuery &query) {
    SetupRow row;
    row.key1 = ColumnText(query, 0);
    row.key2 = ColumnText(query, 1);
    for (int i = 0; i < 8; ++i) {
        row.ints[static_cast<size_t>(i)] = ColumnText(query, 2 + i);
        row.values[static_cast<size_t>(i)] = ColumnText(query, 10 + i);
    }
    return row;
}

// "SET <prefix>1 = ?, <prefix>2 = ?, ..." for the first n columns. Built from the count
// alone; the values are bound.
QString UpdateStatement(const QString &prefix, qsizetype n) {
    // For prefix "value" and n = 3 this gives "UPDATE Setup SET value1 = ?, value2 = ?, value3 = ?
    // WHERE key1 = ? AND key2 = ?"; the callers bind the values first and the keys last to match.
    QStringList sets;
    for (qsizetype i = 1; i <= n; ++i)
        sets << prefix + QString::number(i) + QStringLiteral(" = ?");
    return QStringLiteral("UPDATE Setup SET ") + sets.join(QStringLiteral(", ")) +
           QStringLiteral(" WHERE key1 = ? AND key2 = ?");
}

// Empty, non-numeric and out-of-range text all give 0.
int IntOrZero(const QString &text) { return TryToInt(text).value_or(0); }

} // namespace

// --- any row -------------------------------------------------------------------------

std::optional<SetupRow> ReadSetupRow(const QSqlDatabase &db, const QString &key1,
                                     const QString &key2, const QString &tag) {
    // RowFrom runs straight after a successful open, so this relies on OpenLocalQuery leaving the
    // query on the first matching row.
    QSqlQuery query(db);
    if (!OpenLocalQuery(query, kSelectRow, tag, {key1, key2}))
        return std::nullopt;
    return RowFrom(query);
}

bool InsertSetupRow(const QSqlDatabase &db, const QString &key1, const QString &key2,
                    const QList<int> &ints, const QStringList &values, const QString &tag) {
    // More than eight of either is refused before any statement runs.
    if (ints.size() > 8 || values.size() > 8)
        return false;
    QVariantList binds{key1, key2};
    for (qsizetype i = 0; i < 8; ++i)
        binds << (i < ints.size() ? ints.at(i) : 0);
    for (qsizetype i = 0; i < 8; ++i)
        binds << (i < values.size() ? QVariant(values.at(i)) : QVariant());
    QSqlQuery query(db);
    return ExecLocalQuery(query, kInsertRow, tag, binds);
}

bool UpdateSetupValues(const QSqlDatabase &db, const QString &key1, const QString &key2,
                       const QStringList &values, const QString &tag) {
    // An empty list is refused because it would make an UPDATE with no SET items; columns past
    // values.size() keep their contents.
    if (values.isEmpty() || values.size() > 8)
        return false;
    QVariantList binds;
    for (const QString &v : values)
        binds << v;
    // The keys go last to fill the WHERE placeholders that follow the SET items.
    binds << key1 << key2;
    QSqlQuery query(db);
    return ExecLocalQuery(query, UpdateStatement(QStringLiteral("value"), values.size()), tag, binds);
}

bool UpdateSetupInts(const QSqlDatabase &db, const QString &key1, const QString &key2,
                     const QList<int> &ints, const QString &tag) {
    if (ints.isEmpty() || ints.size() > 8)
        return false;
    QVariantList binds;
    for (int v : ints)
        binds << v;
    binds << key1 << key2;
    QSqlQuery query(db);
    return ExecLocalQuery(query, UpdateStatement(QStringLiteral("int"), ints.size()), tag, binds);
}

// --- login rows ----------------------------------------------------------------------

QString StoreUserRow::province() const { return SplitField(addr1, QLatin1Char(' '), 0); }
// district is field 1 and province field 0 of addr1 split at spaces.
QString StoreUserRow::district() const { return SplitField(addr1, QLatin1Char(' '), 1); }

void EnsureLoginRows(const QSqlDatabase &db) {
    for (const QString &key2 : {QStringLiteral("user"), QStringLiteral("delivery")}) {
        // Only missing rows are inserted, with zero ints and NULL values; existing rows are left
        // as they are, so repeated calls change nothing.
        if (!ReadSetupRow(db, kMyInfo, key2))
            InsertSetupRow(db, kMyInfo, key2);
    }
}

std::optional<StoreUserRow> ReadStoreUserRow(const QSqlDatabase &db) {
    const std::optional<SetupRow> row = ReadSetupRow(db, kMyInfo, QStringLiteral("user"));
    if (!row)
        return std::nullopt;
    StoreUserRow user;
    // These are read in the order WriteStoreUserRow writes them, so the two must change together.
    user.loginId = row->value(1);
    user.verifier = row->value(2);
    user.company = row->value(3);
    user.tel1 = row->value(4);
    user.addr1 = row->value(5);
    user.addr2 = row->value(6);
    user.addr3 = row->value(7);
    user.vanCode = row->value(8);
    return user;
}

bool WriteStoreUserRow(const QSqlDatabase &db, const StoreUserRow &row) {
    return UpdateSetupValues(db, kMyInfo, QStringLiteral("user"),
                             {row.loginId, row.verifier, row.company, row.tel1, row.addr1,
                              row.addr2, row.addr3, row.vanCode});
}

std::optional<AgencyRow> ReadAgencyRow(const QSqlDatabase &db) {
    const std::optional<SetupRow> row = ReadSetupRow(db, kMyInfo, QStringLiteral("delivery"));
    if (!row)
        return std::nullopt;
    AgencyRow agency;
    agency.centerId = row->value(1);
    agency.centerIp = row->value(2);
    agency.serviceFrom = row->value(3);
    agency.serviceTo = row->value(4);
    agency.bankInfo = row->value(5);
    // Each int column goes through IntOrZero, so an empty or unreadable cell reads as 0.
    agency.arriveMinute = IntOrZero(row->intText(1));
    agency.sendType1 = IntOrZero(row->intText(2));
    agency.sendType2 = IntOrZero(row->intText(3));
    return agency;
}

bool WriteAgencyRow(const QSqlDatabase &db, const AgencyRow &row) {
    const QString key2 = QStringLiteral("delivery");
    // Two separate statements write value1-value5 and int1-int3; both run even when the first
    // fails, and the other columns are not touched.
    const bool values = UpdateSetupValues(
        db, kMyInfo, key2, {row.centerId, row.centerIp, row.serviceFrom, row.serviceTo, row.bankInfo});
    const bool ints = UpdateSetupInts(db, kMyInfo, key2, {row.arriveMinute, row.sendType1, row.sendType2});
    return values && ints;
}

// --- the options -----------------------------------------------------------------------

bool ReadSetting(const SetupRow &row, const Setting<bool> &setting) {
    // The option's SetupRowKey says whether its cell sits in an int or a value column; n picks
    // which one.
    const QString &cell = setting.row.column == SetupColumn::Int ? row.intText(setting.n) : row.value(setting.n);
    const QString digits = DigitsOrDefault(cell, QStringLiteral("0"));
    // With fallback true anything but "0" is on; with fallback false only "1" is. An empty cell
    // becomes "0" and so reads as off either way.
    return setting.fallback ? digits != QLatin1String("0") : digits == QLatin1String("1");
}

int ReadSetting(const SetupRow &row, const Setting<int> &setting) {
    const QString &cell = setting.row.column == SetupColumn::Int ? row.intText(setting.n) : row.value(setting.n);
    // The fallback stands in for missing digits and for a number too large for int: with fallback
    // 5, "" and "x" read 5, and "12.7" reads 12.
    return TryToInt(DigitsOrDefault(cell, QString::number(setting.fallback))).value_or(setting.fallback);
}

QVariant SettingCell(const Setting<bool> &setting, bool value) {
    // The cell type follows the column kind so that WriteOptions can turn each cell back into an
    // int or a text.
    if (setting.row.column == SetupColumn::Int)
        return value ? 1 : 0;
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

QVariant SettingCell(const Setting<int> &setting, int value) {
    if (setting.row.column == SetupColumn::Int)
        return value;
    return QString::number(value);
}

namespace {

// The options of a row, in column order, bound to the members of the struct that holds them.
template <typename S, typename T> struct Field {
    // Pairs an option's Setting with the struct member it is read into and written from.
    const Setting<T> &setting;
    T S::*member;
};

// Tuple order is column order: the cells go to columns 1 to N in this order, so reordering entries
// would misread rows already stored.
const auto kSoundFields = std::tuple{
    Field<SoundSettings, bool>{setting::soundOn, &SoundSettings::soundOn},
    Field<SoundSettings, int>{setting::volume, &SoundSettings::volume},
    Field<SoundSettings, bool>{setting::internetCheck, &SoundSettings::internetCheck},
};

const auto kMainFormFields = std::tuple{
    Field<MainFormFlags, bool>{setting::showOnMessage, &MainFormFlags::showOnMessage},
    Field<MainFormFlags, bool>{setting::mapView, &MainFormFlags::mapView},
    Field<MainFormFlags, bool>{setting::infoPanelAtBottom, &MainFormFlags::infoPanelAtBottom},
    Field<MainFormFlags, bool>{setting::memoAutoLoad, &MainFormFlags::memoAutoLoad},
    Field<MainFormFlags, bool>{setting::regionPreset, &MainFormFlags::regionPreset},
    Field<MainFormFlags, bool>{setting::customerAutoLoad, &MainFormFlags::customerAutoLoad},
};

// The row keys in SetupRowKey are plain char strings, read as Latin-1.
QString KeyText(const char *key) {
    return QString::fromLatin1(key);
}

template <typename S, typename Fields> S OptionsFrom(const SetupRow &row, const Fields &fields) {
    S options;
    // The comma fold assigns the members in tuple order, and each f.setting picks the bool or int
    // overload of ReadSetting.
    std::apply([&](const auto &...f) { ((options.*(f.member) = ReadSetting(row, f.setting)), ...); }, fields);
    return options;
}

// The cells of the options in column order (columns 1 to N).
template <typename S, typename Fields> QVariantList CellsOf(const S &options, const Fields &fields) {
    QVariantList cells;
    std::apply([&](const auto &...f) { (cells.append(SettingCell(f.setting, options.*(f.member))), ...); }, fields);
    return cells;
}

template <typename S, typename Fields>
bool WriteOptions(const QSqlDatabase &db, const SetupRowKey &key, const S &options, const Fields &fields) {
    const QVariantList cells = CellsOf(options, fields);
    // All of a row's options share one column kind, taken from the key, and only columns 1 to N
    // are updated.
    if (key.column == SetupColumn::Int) {
        QList<int> ints;
        for (const QVariant &c : cells)
            ints << c.toInt();
        return UpdateSetupInts(db, KeyText(key.key1), KeyText(key.key2), ints);
    }
    QStringList values;
    for (const QVariant &c : cells)
        values << c.toString();
    return UpdateSetupValues(db, KeyText(key.key1), KeyText(key.key2), values);
}

template <typename S, typename Fields>
bool InsertOptions(const QSqlDatabase &db, const SetupRowKey &key, const Fields &fields) {
    // The inserted cells come from a default-constructed S, so a new row stores the struct's own
    // defaults.
    const QVariantList cells = CellsOf(S{}, fields);
    QList<int> ints;
    QStringList values;
    for (const QVariant &c : cells) {
        // Cells fill either the ints or the values, never both; InsertSetupRow stores the other
        // side as zero ints or NULL values.
        if (key.column == SetupColumn::Int)
            ints << c.toInt();
        else
            values << c.toString();
    }
    return InsertSetupRow(db, KeyText(key.key1), KeyText(key.key2), ints, values);
}

// The row's options; the defaults when it is missing, inserted when `insertMissing`.
template <typename S, typename Fields>
S ReadOptions(const QSqlDatabase &db, const SetupRowKey &key, const Fields &fields, bool insertMissing) {
    const std::optional<SetupRow> row = ReadSetupRow(db, KeyText(key.key1), KeyText(key.key2));
    if (row)
        return OptionsFrom<S>(*row, fields);
    // The insert's result is not checked; either way the caller gets S{}, the same values the
    // insert stores.
    if (insertMissing)
        InsertOptions<S>(db, key, fields);
    return S{};
}

} // namespace

SoundSettings LoadSoundSettings(const QSqlDatabase &db) {
    // Load inserts the row when it is missing; ReadSoundSettings returns the same defaults without
    // writing.
    return ReadOptions<SoundSettings>(db, setting::kSoundRow, kSoundFields, true);
}

MainFormFlags LoadMainFormFlags(const QSqlDatabase &db) {
    return ReadOptions<MainFormFlags>(db, setting::kMainFormRow, kMainFormFields, true);
}

SoundSettings ReadSoundSettings(const QSqlDatabase &db) {
    return ReadOptions<SoundSettings>(db, setting::kSoundRow, kSoundFields, false);
}

MainFormFlags ReadMainFormFlags(const QSqlDatabase &db) {
    return ReadOptions<MainFormFlags>(db, setting::kMainFormRow, kMainFormFields, false);
}

bool WriteSoundSettings(const QSqlDatabase &db, const SoundSettings &sound) {
    // This only updates; a missing row stays missing and the UPDATE matches nothing.
    return WriteOptions(db, setting::kSoundRow, sound, kSoundFields);
}

bool WriteMainFormFlags(const QSqlDatabase &db, const MainFormFlags &flags) {
    return WriteOptions(db, setting::kMainFormRow, flags, kMainFormFields);
}

// --- store position -------------------------------------------------------------------

std::optional<StorePosition> ReadStorePosition(const QSqlDatabase &db) {
    const std::optional<SetupRow> row =
        ReadSetupRow(db, QStringLiteral("company"), QStringLiteral("tm128"));
    if (!row)
        return std::nullopt;
    // Both coordinates are trimmed, so stored spaces do not reach the caller.
    return StorePosition{row->value(1).trimmed(), row->value(2).trimmed()};
}

bool EnsureStorePositionRow(const QSqlDatabase &db) {
    // Returns false also when the row already exists, so false alone does not mean a failed
    // insert.
    if (ReadSetupRow(db, QStringLiteral("company"), QStringLiteral("tm128")))
        return false;
    return InsertSetupRow(db, QStringLiteral("company"), QStringLiteral("tm128"), {},
                          {QStringLiteral("0"), QStringLiteral("0")});
}

bool WriteStorePosition(const QSqlDatabase &db, const QString &x, const QString &y) {
    return UpdateSetupValues(db, QStringLiteral("company"), QStringLiteral("tm128"), {x, y},
                             QStringLiteral("Setup:"));
}

// --- message templates ----------------------------------------------------------------

QString MessageListKey(MessageList list) {
    return list == MessageList::Agency ? QStringLiteral("DELIVERYMSG") : QStringLiteral("SAWONMSG");
}

QList<MessageTemplate> ReadMessageTemplates(const QSqlDatabase &db, MessageList list) {
    QList<MessageTemplate> out;
    QSqlQuery query(db);
    // key2 holds the line number as text; ordered as a number, so that "10" follows "9"
    // and the store sees its list as it saved it (a key that is no number sorts as 0).
    if (!OpenLocalQuery(query,
                        QStringLiteral("SELECT key2, value1 FROM Setup WHERE key1 = ? "
                                       "ORDER BY CAST(key2 AS INTEGER), key2"),
                        QStringLiteral("LoadSetup: "), {MessageListKey(list)}))
        return out;
    // This is a do/while because the open has already placed the query on the first row; next()
    // then walks the rest.
    do {
        out.append({ColumnText(query, 0), ColumnText(query, 1).trimmed()});
    } while (query.next());
    return out;
}

QString MessageTemplateText(const QString &line) {
    const QString text = StripProtocolChars(line.trimmed()).trimmed();
    // The text is trimmed again after stripping so that a line left with only spaces is treated as
    // empty and skipped.
    return text.isEmpty() ? QString() : CopyWholeChars(text, 50);
}

bool RewriteMessageTemplates(const QSqlDatabase &db, MessageList list, const QStringList &lines) {
    // A copy of the handle, on the same connection, is needed because transaction() and commit()
    // are not const.
    QSqlDatabase conn = db;
    // When no transaction can be started, the statements still run, each on its own.
    const bool inTransaction = conn.transaction();
    const QString key1 = MessageListKey(list);
    QSqlQuery query(db);
    bool ok = ExecLocalQuery(query, QStringLiteral("DELETE FROM Setup WHERE key1 = ?"),
                             QStringLiteral("Setup:"), {key1});
    for (qsizetype n = 1; n <= lines.size(); ++n) {
        const QString text = MessageTemplateText(lines.at(n - 1));
        if (text.isEmpty())
            continue;
        // key2 is the line's position in lines, so skipped empty lines leave gaps: {"a", "", "b"}
        // stores keys "1" and "3". The insert is evaluated before ok, so it still runs after an
        // earlier failure.
        ok = InsertSetupRow(db, key1, QString::number(n), {}, {text}) && ok;
    }
    if (inTransaction && !conn.commit()) {
        NoteStoreError(conn.lastError()); // a commit is where a full disk shows
        ok = false;
    }
    return ok;
}

bool DeleteMessageTemplate(const QSqlDatabase &db, MessageList list, const QString &number) {
    QSqlQuery query(db);
    // number is compared with key2 as text, as RewriteMessageTemplates writes it.
    return ExecLocalQuery(query, QStringLiteral("DELETE FROM Setup WHERE key1 = ? AND key2 = ?"),
                          QStringLiteral("Setup:"), {MessageListKey(list), number});
}

// --- grid layouts ----------------------------------------------------------------------

QString GridColumnName(int column) {
    // Zero-padded to two digits, so 3 gives "col_03" and the text ordering by key2 in
    // ReadGridColumns follows the column number up to 99.
    return QStringLiteral("col_%1").arg(column, 2, 10, QLatin1Char('0'));
}

namespace {

GridColumnRow GridColumnFrom(const QSqlQuery &query) {
    // The fields come from key2, value1, int1 and int2 in select order, as text; InsertGridColumn
    // stores the caption in value1 and shown and width in int1 and int2.
    return {ColumnText(query, 0), ColumnText(query, 1), ColumnText(query, 2), ColumnText(query, 3)};
}

const QString kSelectGrid = QStringLiteral("SELECT key2, value1, int1, int2 FROM Setup ");

} // namespace

std::optional<GridColumnRow> ReadGridColumn(const QSqlDatabase &db, const QString &layoutKey,
                                            const QString &column, const QString &tag) {
    QSqlQuery query(db);
    if (!OpenLocalQuery(query, kSelectGrid + QStringLiteral("WHERE key1 = ? AND key2 = ?"), tag,
                        {layoutKey, column}))
        return std::nullopt;
    return GridColumnFrom(query);
}

QList<GridColumnRow> ReadGridColumns(const QSqlDatabase &db, const QString &layoutKey,
                                     const QString &tag) {
    QList<GridColumnRow> out;
    QSqlQuery query(db);
    if (!OpenLocalQuery(query, kSelectGrid + QStringLiteral("WHERE key1 = ? ORDER BY key2"), tag,
                        {layoutKey}))
        return out;
    // Same do/while pattern as the message templates: the first row is already current.
    do {
        out.append(GridColumnFrom(query));
    } while (query.next());
    return out;
}

bool InsertGridColumn(const QSqlDatabase &db, const QString &layoutKey, const QString &column,
                      const QString &caption, int shown, int width, const QString &tag) {
    return InsertSetupRow(db, layoutKey, column, {shown, width}, {caption}, tag);
}

bool UpdateGridColumn(const QSqlDatabase &db, const QString &layoutKey, const QString &column,
                      int shown, int width, const QString &tag) {
    return UpdateSetupInts(db, layoutKey, column, {shown, width}, tag);
}

GridColumnRow ReadOrInsertGridColumn(const QSqlDatabase &db, const QString &layoutKey,
                                     const QString &column, const QString &caption,
                                     int defaultWidth, bool *inserted) {
    if (std::optional<GridColumnRow> row = ReadGridColumn(db, layoutKey, column)) {
        if (inserted)
            *inserted = false;
        return *row;
    }
    // The insert's result is ignored; the returned row is built from the same arguments, with
    // shown "1" and the width as text, whether or not it was stored.
    InsertGridColumn(db, layoutKey, column, caption, 1, defaultWidth);
    if (inserted)
        *inserted = true;
    return {column, caption, QStringLiteral("1"), QString::number(defaultWidth)};
}

// --- after login -------------------------------------------------------------------------

MainSettings LoadMainSettings(const QSqlDatabase &db) {
    MainSettings settings;
    settings.sound = LoadSoundSettings(db);
    settings.mainForm = LoadMainFormFlags(db);
    // Only a row that exists sets storePositionFromRow; otherwise the position keeps its default
    // and a row of "0", "0" is inserted for later writes.
    if (std::optional<StorePosition> position = ReadStorePosition(db)) {
        settings.storePosition = *position;
        settings.storePositionFromRow = true;
    } else {
        InsertSetupRow(db, QStringLiteral("company"), QStringLiteral("tm128"), {},
                       {QStringLiteral("0"), QStringLiteral("0")});
    }
    return settings;
}
