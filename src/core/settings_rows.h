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

// --- "delivery"/"sound" ----------------------------------------------------------------

struct SoundSettings {
    QString soundOn = QStringLiteral("0");       // int1: "1" plays the announcements
    QString volume = QStringLiteral("3");        // int2: 1 low, 2 medium, 3 normal
    QString internetCheck = QStringLiteral("0"); // int3
};

// The row read by the program's rule, or the defaults (0, 3, 0) inserted and returned.
SoundSettings LoadSoundSettings(const QSqlDatabase &db);
bool WriteSoundSettings(const QSqlDatabase &db, int soundOn, int volume, int internetCheck);

// --- "myinfo"/"mainform" ---------------------------------------------------------------

// Each switch "1" or "0"; a stored value that is not a number reads "0".
struct MainFormSwitches {
    QString showOnMessage = QStringLiteral("0");     // value1: bring the window forward on a message
    QString mapView = QStringLiteral("0");           // value2: map view enabled
    QString infoPanelAtBottom = QStringLiteral("0"); // value3: phone/price panel at the bottom
    QString memoAutoLoad = QStringLiteral("0");      // value4: load the customer memo
    QString regionPreset = QStringLiteral("0");      // value5: preset province/district in searches
    QString customerAutoLoad = QStringLiteral("1");  // value6: load the customer from the phone

    QStringList values() const;
};

// The row read by the program's rule, or the defaults inserted and returned.
MainFormSwitches LoadMainFormSwitches(const QSqlDatabase &db);
bool WriteMainFormSwitches(const QSqlDatabase &db, const MainFormSwitches &switches);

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

// The main window's switches of "myinfo"/"mainform" as the program reads them: on when
// the stored text is "1".
struct MainFormFlags {
    bool showOnMessage = false;
    bool mapView = false;
    bool infoPanelAtBottom = false;
    bool memoAutoLoad = false;
    bool regionPreset = false;
    bool customerAutoLoad = true;

    static MainFormFlags from(const MainFormSwitches &switches);
    bool operator==(const MainFormFlags &) const = default;
};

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
