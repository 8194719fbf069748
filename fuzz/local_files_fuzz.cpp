// Random contents of the files the program reads that others can write: the update
// description the maker's server hands out (and its signature file), the settings seed
// SQLMTSetup.sql, and the files the address import leaves in the data folder (the table
// switch's marker, a table file's header). The first byte picks the reader. Besides
// crashes and sanitizer reports it checks that a description read strictly writes back to
// the same values, that only statements into Setup pass the seed's filter, and that a
// marker never makes the recovery touch a file that is not a table file.

#include "core/setup_seed.h"
#include "core/table_file.h"
#include "core/table_switch.h"
#include "fuzz_support.h"
#include "update/update_description.h"

#include <QDir>
#include <QFile>
#include <QUrl>

#include <cstdint>

namespace {

QString g_dataDir;

void WriteFile(const QString &path, const QByteArray &content) {
    QFile f(path);
    fuzz::Check(f.open(QIODevice::WriteOnly | QIODevice::Truncate), "a file in the test folder can be written");
    f.write(content);
}

QByteArray ReadFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void Description(const QByteArray &bytes) {
    const std::optional<update::UpdateDescription> d = update::ParseDescription(bytes);
    if (!d)
        return;
    fuzz::Check(update::IsVersionText(d->version), "a read version is a version");
    update::CompareVersions(d->version, QStringLiteral("1.0.0"));
    d->archiveUrl(QUrl(QStringLiteral("http://127.0.0.1/velmora/quenbypc/quenbypc.inf")));
    const std::optional<update::UpdateDescription> again = update::ParseDescription(update::FormatDescription(*d));
    fuzz::Check(again && again->version == d->version && again->url == d->url && again->size == d->size &&
                    again->sha256 == d->sha256,
                "a description written back reads the same");
}

void Seed(const QByteArray &bytes) {
    for (const QString &statement : SplitSqlStatements(DecodeSeedText(bytes))) {
        fuzz::Check(!statement.trimmed().isEmpty(), "no blank statement");
        if (IsSetupInsert(statement)) {
            const QString head = statement.simplified().left(40).toUpper();
            fuzz::Check(head.startsWith(QLatin1String("INSERT")) || head.startsWith(QLatin1String("REPLACE")),
                        "only inserts pass the seed's filter");
        }
    }
}

// A data folder with an old and a new customer file and a file of the store's own, and
// the input as the switch marker; the recovery must leave the store's file alone.
void Marker(const QByteArray &bytes) {
    const QDir dir(g_dataDir);
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden))
        QFile::remove(dir.filePath(name));
    WriteFile(dir.filePath(QStringLiteral("SQLMTMember.bin")), "old");
    WriteFile(dir.filePath(QStringLiteral("SQLMTMember.bin.new")), "new");
    WriteFile(dir.filePath(QStringLiteral("notes.txt")), "mine");
    WriteFile(dir.filePath(TableSwitchMarkerName()), bytes);
    RecoverTableSwitch(g_dataDir);
    fuzz::Check(ReadFile(dir.filePath(QStringLiteral("notes.txt"))) == "mine", "a file of the store's own is kept");
    const QByteArray member = ReadFile(dir.filePath(QStringLiteral("SQLMTMember.bin")));
    fuzz::Check(member == "old" || member == "new", "the customer file is the old or the new one");
}

void TableHeader(const QByteArray &bytes) {
    const QString path = QDir(g_dataDir).filePath(QStringLiteral("header.bin"));
    WriteFile(path, bytes);
    const TableFileCheck check = InspectTableFile(path);
    fuzz::Check(check.state != TableFileState::Missing, "a file that is there is not missing");
    if (bytes.size() < 128)
        fuzz::Check(check.state == TableFileState::Short, "a file under 128 bytes is short");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    const QString home = fuzz::StartApplication(argc, argv);
    g_dataDir = home + QStringLiteral("/fdb");
    QDir().mkpath(g_dataDir);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    const QByteArray bytes = fuzz::Bytes(data + 1, size - 1);
    switch (data[0] % 5) {
    case 0:
        Description(bytes);
        break;
    case 1:
        update::DecodeSignature(bytes);
        break;
    case 2:
        Seed(bytes);
        break;
    case 3:
        Marker(bytes);
        break;
    default:
        TableHeader(bytes);
        break;
    }
    return 0;
}
