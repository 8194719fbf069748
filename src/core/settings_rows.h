#pragma once
// The settings rows of the Setup table: typed readers and writers for every row the
// program keeps there, their defaults, and LoadMainSettings, which the main window
// runs once after login.
//
// Every statement runs through OpenLocalQuery / ExecLocalQuery with bound values.
// Log tags: "LoadSetup: " for reads, "Setup:" for inserts and deletes, "SetupUpdate: "
// for updates. A failed read counts as a missing row; a failed write is logged by the
// runner and reported as false, and the caller goes on with the values in memory.
//
// The integer columns are read as text (a NULL reads as empty) so that the readers can
// apply DigitsOrDefault the way the program reads them.

#include "core/store_profile.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <optional>

// --- any row -------------------------------------------------------------------------

struct SetupRow {
    QString key1;
    QString key2;
    std::array<QString, 8> ints;   // int1 ... int8 as text
    std::array<QString, 8> values; // value1 ... value8

    // 1-based accessors, matching the column names.
    const QString &intText(int n) const { return ints.at(static_cast<size_t>(n - 1)); }
    const QString &value(int n) const { return values.at(static_cast<size_t>(n - 1)); }
};

// The row of the key pair; nothing when it is missing or the read failed.
std::optional<SetupRow> ReadSetupRow(const QSqlDatabase &db, const QString &key1,
                                     const QString &key2,
                                     const QString &tag = QStringLiteral("LoadSetup: "));

// Inserts a row: int1... from `ints` (the rest 0), value1... from `values` (the rest
// empty). More than eight of either is refused.
bool InsertSetupRow(const QSqlDatabase &db, const QString &key1, const QString &key2,
                    const QList<int> &ints = {}, const QStringList &values = {},
                    const QString &tag = QStringLiteral("Setup:"));

// Updates value1 ... valueN (N = values.size(), at most 8) of the row.
bool UpdateSetupValues(const QSqlDatabase &db, const QString &key1, const QString &key2,
                       const QStringList &values,
                       const QString &tag = QStringLiteral("SetupUpdate: "));

// Updates int1 ... intN (N = ints.size(), at most 8) of the row.
bool UpdateSetupInts(const QSqlDatabase &db, const QString &key1, const QString &key2,
                     const QList<int> &ints,
                     const QString &tag = QStringLiteral("SetupUpdate: "));

// --- "myinfo"/"user" and "myinfo"/"delivery": the stored copy of the login -----------

struct StoreUserRow {
    QString loginId;  // value1: the ID as typed, trimmed, capitals kept
    QString verifier; // value2: salted one-way verifier of the password, never the password
    QString company;  // value3
    QString tel1;     // value4
    QString addr1;    // value5
    QString addr2;    // value6
    QString addr3;    // value7
    QString vanCode;  // value8: card-payment network code

    // The first two blank-separated words of addr1: province and district.
    QString province() const;
    QString district() const;
};

struct AgencyRow {
    QString centerId;    // value1
    QString centerIp;    // value2: the dispatch server's address
    QString serviceFrom; // value3: "HH:NN"
    QString serviceTo;   // value4: "HH:NN"
    QString bankInfo;    // value5
    int arriveMinute = 0; // int1
    int sendType1 = 0;    // int2
    int sendType2 = 0;    // int3
};

// Inserts "myinfo"/"user" and "myinfo"/"delivery" with only their keys when missing.
void EnsureLoginRows(const QSqlDatabase &db);

std::optional<StoreUserRow> ReadStoreUserRow(const QSqlDatabase &db);
bool WriteStoreUserRow(const QSqlDatabase &db, const StoreUserRow &row);

// Integer columns that hold no number read as 0.
std::optional<AgencyRow> ReadAgencyRow(const QSqlDatabase &db);
bool WriteAgencyRow(const QSqlDatabase &db, const AgencyRow &row);

// --- the options: "delivery"/"sound" and "myinfo"/"mainform" ----------------------------
//
// The nine options the settings window edits and the main window reads after login, as one
// typed table: each option's row, column and default lives in its Setting below and nowhere
// else, and every option is read and written through ReadSetting / SettingCell.

enum class SetupColumn { Int, Value };

// A Setup row that holds options, and which of its columns it keeps them in.
struct SetupRowKey {
    const char *key1;
    const char *key2;
    SetupColumn column;
};

// One option: its row, its column number there (1-based) and its default, which a row is
// created with and a missing row reads as.
template <typename T> struct Setting {
    SetupRowKey row;
    int n;
    T fallback;
};

namespace setting {
inline constexpr SetupRowKey kSoundRow{"delivery", "sound", SetupColumn::Int};
inline constexpr SetupRowKey kMainFormRow{"myinfo", "mainform", SetupColumn::Value};

inline constexpr Setting<bool> soundOn{kSoundRow, 1, false};              // plays the announcements
inline constexpr Setting<int> volume{kSoundRow, 2, 3};                    // 1 low, 2 medium, else normal
inline constexpr Setting<bool> internetCheck{kSoundRow, 3, false};        // kept; nothing depends on it
inline constexpr Setting<bool> showOnMessage{kMainFormRow, 1, false};     // bring the window forward on a message
inline constexpr Setting<bool> mapView{kMainFormRow, 2, false};           // map view enabled
inline constexpr Setting<bool> infoPanelAtBottom{kMainFormRow, 3, false}; // phone/price panel at the bottom
inline constexpr Setting<bool> memoAutoLoad{kMainFormRow, 4, false};      // load the customer memo
inline constexpr Setting<bool> regionPreset{kMainFormRow, 5, false};      // preset province/district in searches
inline constexpr Setting<bool> customerAutoLoad{kMainFormRow, 6, true};   // load the customer from the phone
} // namespace setting

// The option as its row holds it. A flag keeps its default unless its cell says otherwise:
// "1" turns on a flag that is off by default, "0" turns off one that is on by default (the
// cell read through DigitsOrDefault(cell, "0"), so a text without digits or NULL is "0"). A
// number is DigitsOrDefault(cell, default) as a number; the default when it does not fit.
bool ReadSetting(const SetupRow &row, const Setting<bool> &setting);
int ReadSetting(const SetupRow &row, const Setting<int> &setting);
// The cell written for a value: a flag as 1 or 0 ("1" or "0" in a text column), a number
// as it is (its text in a text column).
QVariant SettingCell(const Setting<bool> &setting, bool value);
QVariant SettingCell(const Setting<int> &setting, int value);

struct SoundSettings {
    bool soundOn = setting::soundOn.fallback;
    int volume = setting::volume.fallback; // a stored 0 stays 0 and plays at the normal volume
    bool internetCheck = setting::internetCheck.fallback;
    bool operator==(const SoundSettings &) const = default;
};

struct MainFormFlags {
    bool showOnMessage = setting::showOnMessage.fallback;
    bool mapView = setting::mapView.fallback;
    bool infoPanelAtBottom = setting::infoPanelAtBottom.fallback;
    bool memoAutoLoad = setting::memoAutoLoad.fallback;
    bool regionPreset = setting::regionPreset.fallback;
    bool customerAutoLoad = setting::customerAutoLoad.fallback;
    bool operator==(const MainFormFlags &) const = default;
};

// The row read by the rule above, or the defaults inserted and returned when it is missing.
SoundSettings LoadSoundSettings(const QSqlDatabase &db);
MainFormFlags LoadMainFormFlags(const QSqlDatabase &db);
// The row as it is, without inserting: the defaults when it is missing.
SoundSettings ReadSoundSettings(const QSqlDatabase &db);
MainFormFlags ReadMainFormFlags(const QSqlDatabase &db);
// Updates the row; a missing row is not created.
bool WriteSoundSettings(const QSqlDatabase &db, const SoundSettings &sound);
bool WriteMainFormFlags(const QSqlDatabase &db, const MainFormFlags &flags);

// --- "company"/"tm128": the store's own map position ------------------------------------
// (value1 and value2, trimmed, as a StorePosition)

// The stored position; nothing when the row is missing.
std::optional<StorePosition> ReadStorePosition(const QSqlDatabase &db);
// Inserts the row with "0", "0" when it is missing; true when it was inserted.
bool EnsureStorePositionRow(const QSqlDatabase &db);
bool WriteStorePosition(const QSqlDatabase &db, const QString &x, const QString &y);

// --- "DELIVERYMSG" / "SAWONMSG": ready-made message texts --------------------------------

enum class MessageList { Agency, Rider };

// "DELIVERYMSG" for Agency, "SAWONMSG" for Rider.
QString MessageListKey(MessageList list);

struct MessageTemplate {
    QString number; // key2: the line number it was saved under
    QString text;   // value1, trimmed
};

// The texts of the list in the order of their line numbers (key2 as a number: "2" before "10").
QList<MessageTemplate> ReadMessageTemplates(const QSqlDatabase &db, MessageList list);

// The stored text of one list line: trimmed, without protocol characters, trimmed again
// and cut to 50 CP949 bytes without splitting a character; empty when nothing is left.
QString MessageTemplateText(const QString &line);

// Replaces the whole list: every row of the kind is deleted, then each line n
// (counting from 1, empty lines still counting) that keeps a text is inserted with
// key2 = n. The change is one transaction where the connection allows it. False when
// a statement failed (the others still ran).
bool RewriteMessageTemplates(const QSqlDatabase &db, MessageList list, const QStringList &lines);

bool DeleteMessageTemplate(const QSqlDatabase &db, MessageList list, const QString &number);

// --- grid column layouts: "delivery_temp" / "deliverymaster", key2 "col_NN" -------------

inline const QString kMainLayoutKey = QStringLiteral("delivery_temp");
inline const QString kHistoryLayoutKey = QStringLiteral("deliverymaster");

// "col_" and the column number in two digits: 2 -> "col_02".
QString GridColumnName(int column);

struct GridColumnRow {
    QString column;  // key2
    QString caption; // value1
    QString shown;   // int1 as text
    QString width;   // int2 as text
};

std::optional<GridColumnRow> ReadGridColumn(const QSqlDatabase &db, const QString &layoutKey,
                                            const QString &column,
                                            const QString &tag = QStringLiteral("LoadSetup: "));

// All rows of a layout, ordered by key2.
QList<GridColumnRow> ReadGridColumns(const QSqlDatabase &db, const QString &layoutKey,
                                     const QString &tag = QStringLiteral("LoadSetup: "));

bool InsertGridColumn(const QSqlDatabase &db, const QString &layoutKey, const QString &column,
                      const QString &caption, int shown, int width,
                      const QString &tag = QStringLiteral("Setup:"));

bool UpdateGridColumn(const QSqlDatabase &db, const QString &layoutKey, const QString &column,
                      int shown, int width, const QString &tag = QStringLiteral("SetupUpdate: "));

// The row of the column; when it is missing it is inserted with the default caption,
// shown 1 and the default width, and that default row is returned. `inserted` tells
// which happened.
GridColumnRow ReadOrInsertGridColumn(const QSqlDatabase &db, const QString &layoutKey,
                                     const QString &column, const QString &caption,
                                     int defaultWidth, bool *inserted = nullptr);

// --- after login ---------------------------------------------------------------------------

struct MainSettings {
    SoundSettings sound;
    MainFormFlags mainForm;
    // The store position of "company"/"tm128"; empty texts and fromRow false when the
    // row was missing (the login reply's position stays in force then).
    StorePosition storePosition;
    bool storePositionFromRow = false;
};

// Reads "delivery"/"sound", "myinfo"/"mainform" and "company"/"tm128" in this order,
// inserting each missing row with its defaults.
MainSettings LoadMainSettings(const QSqlDatabase &db);
