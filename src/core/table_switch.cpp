#include "core/table_switch.h"

#include "core/local_query.h"
#include "core/logs.h"
#include "core/store_errors.h"
#include "core/table_schema.h"
#include "core/tables_lock.h"

#include <QAtomicInt>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QSqlError>
#include <QSqlQuery>

#include <cstdio>
#include <optional>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

constexpr qint64 kMarkerLimit = 4096; // the marker names a handful of files
// How long a switch waits for the tables lock: long enough for another copy's start to
// finish its recovery, short enough that the window never seems to hang.
constexpr int kSwitchLockWaitMs = 2000;

// A table taking part in a switch and the path of its file.
struct SwitchFile {
    const TableDef *def = nullptr;
    QString path;
};

TableSwitchHook &SwitchHook() {
    static TableSwitchHook hook;
    return hook;
}

QString FreshPath(const QString &path) {
    return path + QStringLiteral(".new");
}

QString WalOf(const QString &path) {
    return path + QStringLiteral("-wal");
}
QString ShmOf(const QString &path) {
    return path + QStringLiteral("-shm");
}

// Makes renames and new names in the folder durable (a file's own fsync does not
// cover its directory entry).
void SyncDir(const QString &dir) {
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
#else
    Q_UNUSED(dir);
#endif
}

bool RemoveIfThere(const QString &path) {
    return !QFileInfo::exists(path) || QFile::remove(path);
}

void RemoveFreshFiles(const QString &path) {
    const QString fresh = FreshPath(path);
    for (const QString &p : {fresh, WalOf(fresh), ShmOf(fresh)})
        QFile::remove(p);
}

// Renames over an existing file in one step (QFile::rename refuses an existing target).
bool ReplaceFile(const QString &from, const QString &to) {
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// Puts the new file of one table in place. The old file's log goes first: a log left
// beside the new file would be replayed into it. A new file that still has a log of its
// own (only when it was used in place of its table, see ReplaceTables) takes it along,
// after the file itself, so a crash between the two renames is finished the next time.
bool MoveFreshFileIn(const QString &path, int index) {
    const QString fresh = FreshPath(path);
    if (QFileInfo::exists(fresh)) {
        if (!RemoveIfThere(WalOf(path)) || !RemoveIfThere(ShmOf(path)))
            return false;
        PassTableSwitchStep(TableSwitchStep::OldLogRemoved, index);
        if (!ReplaceFile(fresh, path))
            return false;
    }
    if (QFileInfo::exists(WalOf(fresh)) && !ReplaceFile(WalOf(fresh), WalOf(path)))
        return false;
    QFile::remove(ShmOf(fresh));
    PassTableSwitchStep(TableSwitchStep::FileRenamed, index);
    return true;
}

// The table file names the marker holds; names outside the catalogue are ignored, so
// a marker can never make us rename anything but a table file. std::nullopt when the
// marker cannot be read.
std::optional<QStringList> ReadMarker(const QString &markerPath) {
    QFile f(markerPath);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    QStringList names;
    const QList<QByteArray> lines = f.read(kMarkerLimit).split('\n');
    for (const QByteArray &line : lines) {
        const QString name = QString::fromUtf8(line).trimmed();
        for (const TableDef &def : TableDefs())
            if (def.fileName == name && !names.contains(name))
                names << name;
    }
    return names;
}

bool WriteMarker(const QString &markerPath, const QList<SwitchFile> &files, const QString &tag) {
    QSaveFile f(markerPath);
    if (!f.open(QIODevice::WriteOnly)) {
        WriteInfoLog(tag + QStringLiteral("switch marker cannot be written: ") + f.errorString());
        return false;
    }
    QByteArray text;
    for (const SwitchFile &file : files)
        text += file.def->fileName.toUtf8() + '\n';
    f.write(text);
    if (!f.commit()) { // commit syncs the file before it takes its name
        WriteInfoLog(tag + QStringLiteral("switch marker cannot be written: ") + f.errorString());
        return false;
    }
    SyncDir(QFileInfo(markerPath).absolutePath());
    return true;
}

bool AttachFile(QSqlQuery &q, const TableDef &def, const QString &path, const QString &tag) {
    // The schema name is one of the fixed names of the catalogue, never data.
    q.prepare(QStringLiteral("ATTACH DATABASE ? AS ") + def.schema);
    q.addBindValue(path);
    if (!q.exec()) {
        WriteInfoLog(tag + QStringLiteral("%1 cannot be attached: %2").arg(def.fileName, q.lastError().text()));
        return false;
    }
    return true;
}

// Attaches a table file to the data module's connection as LocalTables does.
void Reattach(const QSqlDatabase &db, const TableDef &def, const QString &path, const QString &tag) {
    QSqlQuery q(db);
    if (!AttachFile(q, def, path, tag))
        return;
    ExecLocalQuery(q, QStringLiteral("PRAGMA %1.synchronous=NORMAL").arg(def.schema), tag);
    ExecLocalQuery(q, QStringLiteral("PRAGMA %1.journal_mode=WAL").arg(def.schema), tag);
}

// Creates the new files, fills them in one transaction and moves everything from their
// logs into the files, each step synced to disk.
bool FillFreshFiles(QSqlDatabase &fresh, const QList<SwitchFile> &files, const TableFiller &fill, const QString &tag) {
    {
        QSqlQuery q(fresh);
        for (const SwitchFile &file : files) {
            const TableDef &def = *file.def;
            if (!AttachFile(q, def, FreshPath(file.path), tag) ||
                !ExecLocalQuery(q, QStringLiteral("PRAGMA %1.journal_mode=WAL").arg(def.schema), tag) ||
                !ExecLocalQuery(q, QStringLiteral("PRAGMA %1.synchronous=FULL").arg(def.schema), tag) ||
                !ExecLocalQuery(q, def.createSql, tag))
                return false;
            for (const QString &index : def.indexSql)
                if (!ExecLocalQuery(q, index, tag))
                    return false;
        }
    }
    if (!fresh.transaction()) {
        WriteInfoLog(tag + QStringLiteral("could not start the transaction: ") + fresh.lastError().text());
        return false;
    }
    if (!fill(fresh)) {
        fresh.rollback();
        return false;
    }
    if (!fresh.commit()) {
        // A full disk shows here first when the rows fitted in the cache.
        WriteInfoLog(tag + QStringLiteral("the new tables could not be committed: ") + fresh.lastError().text());
        NoteStoreError(fresh.lastError());
        fresh.rollback();
        return false;
    }
    QSqlQuery q(fresh);
    for (const SwitchFile &file : files) {
        // One row: busy, log frames, frames checkpointed; busy must be 0.
        if (!OpenLocalQuery(q, QStringLiteral("PRAGMA %1.wal_checkpoint(TRUNCATE)").arg(file.def->schema), tag) ||
            q.value(0).toInt() != 0) {
            WriteInfoLog(tag + QStringLiteral("%1 could not be written through").arg(FreshPath(file.def->fileName)));
            return false;
        }
    }
    return true;
}

bool WriteFreshFiles(const QList<SwitchFile> &files, const TableFiller &fill, const QString &tag) {
    static QAtomicInt counter;
    const QString name = QStringLiteral("qb_switch_%1").arg(counter.fetchAndAddRelaxed(1));
    bool ok = false;
    {
        QSqlDatabase fresh = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        fresh.setDatabaseName(QStringLiteral(":memory:"));
        ok = fresh.open();
        if (!ok)
            WriteInfoLog(tag + fresh.lastError().text());
        ok = ok && FillFreshFiles(fresh, files, fill, tag);
        fresh.close();
    }
    QSqlDatabase::removeDatabase(name);
    if (!ok)
        return false;
    // Closed after a full checkpoint, a complete new file has no log left beside it.
    for (const SwitchFile &file : files) {
        const QString fresh = FreshPath(file.path);
        if (QFileInfo(WalOf(fresh)).size() > 0 || !QFileInfo::exists(fresh)) {
            WriteInfoLog(tag + QStringLiteral("%1 was not written whole").arg(QFileInfo(fresh).fileName()));
            return false;
        }
        QFile::remove(WalOf(fresh));
        QFile::remove(ShmOf(fresh));
    }
    SyncDir(QFileInfo(files.first().path).absolutePath());
    return true;
}

// The tables to switch with the files they are attached from; empty when one is not
// attached from its own file in the data folder (then nothing is replaced).
QList<SwitchFile> SwitchFiles(const QSqlDatabase &db, const QStringList &names, const QString &tag) {
    QHash<QString, QString> attached; // schema -> file
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA database_list"))) {
        WriteInfoLog(tag + q.lastError().text());
        return {};
    }
    while (q.next())
        attached.insert(q.value(1).toString(), q.value(2).toString());
    QList<SwitchFile> files;
    QString dir;
    for (const QString &name : names) {
        const TableDef *def = FindTable(name);
        if (!def)
            return {};
        const QString path = attached.value(def->schema);
        const QFileInfo info(path);
        if (path.isEmpty() || info.fileName() != def->fileName || (!dir.isEmpty() && info.absolutePath() != dir)) {
            WriteInfoLog(tag + QStringLiteral("%1 is not open from its file; not replaced").arg(def->name));
            return {};
        }
        dir = info.absolutePath();
        files << SwitchFile{def, path};
    }
    return files;
}

} // namespace

void SetTableSwitchHook(TableSwitchHook hook) {
    SwitchHook() = std::move(hook);
}

bool PassTableSwitchStep(TableSwitchStep step, int index) {
    const TableSwitchHook &hook = SwitchHook();
    return !hook || hook(step, index);
}

QString TableSwitchMarkerName() {
    return QStringLiteral("SQLMTTableSwitch.txt");
}

QString NewTableFileName(const QString &fileName) {
    return FreshPath(fileName);
}

bool ReplaceTables(const QSqlDatabase &db, const QStringList &names, const TableFiller &fill, const QString &tag,
                   bool *lockedOut) {
    if (lockedOut)
        *lockedOut = false;
    const QList<SwitchFile> files = SwitchFiles(db, names, tag);
    if (files.isEmpty())
        return false;
    const QString dir = QFileInfo(files.first().path).absolutePath();
    const TablesLock lock(dir, kSwitchLockWaitMs);
    if (!lock.held()) {
        WriteInfoLog(tag + QStringLiteral("another copy of the program is switching tables; nothing was replaced"));
        if (lockedOut)
            *lockedOut = true;
        return false;
    }
    const QString marker = dir + QLatin1Char('/') + TableSwitchMarkerName();
    if (QFileInfo::exists(marker)) {
        WriteInfoLog(tag + QStringLiteral("an earlier switch of the tables is finished at the next start first"));
        return false;
    }
    const auto discard = [&files] {
        for (const SwitchFile &file : files)
            RemoveFreshFiles(file.path);
    };
    discard(); // what an earlier attempt may have left

    if (!WriteFreshFiles(files, fill, tag) || !PassTableSwitchStep(TableSwitchStep::NewFilesWritten)) {
        discard();
        return false;
    }

    // The old files are closed before the marker: a file that cannot be detached (a
    // statement still reading it) stops the switch while the old tables still stand.
    QSqlQuery q(db);
    int detached = 0;
    for (; detached < files.size(); ++detached) {
        if (!q.exec(QStringLiteral("DETACH DATABASE %1").arg(files[detached].def->schema))) {
            WriteInfoLog(
                tag +
                QStringLiteral("%1 cannot be closed: %2").arg(files[detached].def->fileName, q.lastError().text()));
            break;
        }
    }
    q.finish();
    if (detached < files.size() || !PassTableSwitchStep(TableSwitchStep::OldFilesClosed) ||
        !WriteMarker(marker, files, tag)) {
        for (int i = 0; i < detached; ++i)
            Reattach(db, *files[i].def, files[i].path, tag);
        discard();
        return false;
    }
    PassTableSwitchStep(TableSwitchStep::MarkerWritten);

    // From here on the new tables are the tables.
    bool moved = true;
    for (int i = 0; i < files.size(); ++i)
        moved = MoveFreshFileIn(files[i].path, i) && moved;
    SyncDir(dir);
    // A new file that could not take its name is used where it is, until the next start
    // finishes the switch.
    for (const SwitchFile &file : files)
        Reattach(db, *file.def, QFileInfo::exists(FreshPath(file.path)) ? FreshPath(file.path) : file.path, tag);
    PassTableSwitchStep(TableSwitchStep::Reattached);
    if (moved) {
        QFile::remove(marker);
        SyncDir(dir);
    } else {
        WriteInfoLog(tag + QStringLiteral("the new files could not all take their names; done at the next start"));
    }
    PassTableSwitchStep(TableSwitchStep::Finished);
    return true;
}

bool RecoverTableSwitch(const QString &dir, int waitMs) {
    const TablesLock lock(dir, waitMs);
    if (!lock.held()) {
        WriteInfoLog(QStringLiteral("LoadTables: another copy of the program is switching tables; not loaded"));
        return false;
    }
    const QString marker = dir + QLatin1Char('/') + TableSwitchMarkerName();
    if (QFileInfo::exists(marker)) {
        const std::optional<QStringList> read = ReadMarker(marker);
        if (!read) {
            // Without its list the switch can be neither finished nor undone safely:
            // everything stays as it is for a later start.
            WriteInfoLog(QStringLiteral("LoadTables: %1 cannot be read; the table switch is left unfinished")
                             .arg(TableSwitchMarkerName()));
            return true;
        }
        const QStringList &names = *read;
        bool moved = true;
        for (int i = 0; i < names.size(); ++i)
            moved = MoveFreshFileIn(dir + QLatin1Char('/') + names[i], i) && moved;
        SyncDir(dir);
        if (!moved) {
            WriteInfoLog(QStringLiteral("LoadTables: the table switch (%1) could not be finished")
                             .arg(names.join(QStringLiteral(", "))));
            return true;
        }
        QFile::remove(marker);
        SyncDir(dir);
        WriteInfoLog(QStringLiteral("LoadTables: an unfinished table switch (%1) was finished")
                         .arg(names.join(QStringLiteral(", "))));
    }
    QStringList undone;
    for (const TableDef &def : TableDefs()) {
        const QString path = dir + QLatin1Char('/') + def.fileName;
        const QString fresh = FreshPath(path);
        if (QFileInfo::exists(fresh) || QFileInfo::exists(WalOf(fresh)) || QFileInfo::exists(ShmOf(fresh))) {
            RemoveFreshFiles(path);
            undone << def.fileName;
        }
    }
    if (!undone.isEmpty())
        WriteInfoLog(
            QStringLiteral("LoadTables: new files of an unfinished table switch (%1) removed; the tables are kept")
                .arg(undone.join(QStringLiteral(", "))));
    return true;
}
