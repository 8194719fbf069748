/*
 * Turns the two first-start inputs, a handed INI file or a typed order-server address, into a
 * Config, and writes the chosen one into the working folder. ReadHandedConfig and
 * ConfigForOrderServer both return nullopt and set the Korean error through Fail when they refuse
 * the input. SaveFirstConfig takes what either one produced. HasAgencyServers is the test the
 * reader relies on: a configuration counts only when its "order" role resolves to a non-empty
 * host.
 */
#include "app/first_start_config.h"

#include "core/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>

namespace {

// Files larger than 64 KiB are refused before QSettings parses them.
constexpr qint64 kMaxConfigBytes = 64 * 1024;
// The CA copy in the working folder has this fixed name, so a later save replaces the earlier
// copy.
const QString kCopiedCaFile = QStringLiteral("agency-ca.crt");

// Stores the message only when the caller passed a target, and always returns false, so callers
// can write return Fail(...).
bool Fail(QString *error, const QString &text) {
    if (error)
        *error = text;
    return false;
}

} // namespace

bool HasAgencyServers(const Config &config) {
    // 80 is only the default port given to resolve; the test looks at the host alone.
    return !config.resolve(QStringLiteral("order"), 80).host.isEmpty();
}

std::optional<Config> ReadHandedConfig(const QString &file, QString *error) {
    const QFileInfo info(file);
    if (!info.isFile() || !info.isReadable()) {
        Fail(error, QStringLiteral("설정 파일을 읽을 수 없습니다: %1").arg(file));
        return std::nullopt;
    }
    if (info.size() > kMaxConfigBytes) {
        Fail(error, QStringLiteral("설정 파일이 너무 큽니다: %1").arg(file));
        return std::nullopt;
    }
    {
        // Reads one key so that status() reports whether parsing the INI failed. The scope closes
        // this reader before Config::load opens the file again.
        QSettings check(file, QSettings::IniFormat);
        check.value(QStringLiteral("hosts/order"));
        if (check.status() != QSettings::NoError) {
            Fail(error, QStringLiteral("설정 파일의 형식이 올바르지 않습니다: %1").arg(file));
            return std::nullopt;
        }
    }
    Config config = Config::load(file);
    if (!HasAgencyServers(config)) {
        Fail(error, QStringLiteral("설정 파일에 주문 서버가 없습니다: %1").arg(file));
        return std::nullopt;
    }
    // A relative CA path is taken from the handed file's folder, not from the current directory.
    // For example, ca.crt next to /media/usb/quenbypc.conf becomes /media/usb/ca.crt. The path is
    // stored as absolute so SaveFirstConfig can copy it from anywhere.
    if (!config.caFile().isEmpty()) {
        const QString ca =
            QFileInfo(config.caFile()).isAbsolute() ? config.caFile() : info.absoluteDir().filePath(config.caFile());
        if (!QFileInfo(ca).isFile()) {
            Fail(error, QStringLiteral("설정 파일의 인증서 파일을 찾을 수 없습니다: %1").arg(ca));
            return std::nullopt;
        }
        config.setCaFile(QFileInfo(ca).absoluteFilePath());
    }
    return config;
}

std::optional<Config> ConfigForOrderServer(const QString &text, QString *error) {
    static const QRegularExpression form(
        QStringLiteral("^([A-Za-z0-9](?:[A-Za-z0-9.-]{0,251}[A-Za-z0-9])?)(?::([0-9]{1,5}))?$"));
    const auto m = form.match(text.trimmed());
    // Five digits can go past 65535, as in 99999, so the range check follows; port 0 is refused as
    // well.
    const int port = m.hasMatch() && !m.captured(2).isEmpty() ? m.captured(2).toInt() : 80;
    if (!m.hasMatch() || port < 1 || port > 65535) {
        Fail(error,
             QStringLiteral("주문 서버 주소가 올바르지 않습니다. 예: order.example.co.kr 또는 192.168.0.10:8080"));
        return std::nullopt;
    }
    const QString host = m.captured(1);
    Config config;
    // All four roles get the same host. Only for a port other than 80 does the order role also get
    // a "host:port" endpoint entry.
    for (const char *role : {"order", "history", "map", "dispatch"})
        config.setHost(QLatin1String(role), host);
    if (port != 80)
        config.setEndpoint(QStringLiteral("order"), 80, QStringLiteral("%1:%2").arg(host).arg(port));
    return config;
}

bool SaveFirstConfig(Config config, QString *error) {
    const QDir work(Paths::WorkDir());
    if (!Paths::EnsureDir(work.path()))
        return Fail(error, QStringLiteral("작업 폴더를 만들 수 없습니다: %1").arg(work.path()));
    if (!config.caFile().isEmpty()) {
        const QString copy = work.filePath(kCopiedCaFile);
        // The copy is skipped when the CA file already is the working-folder copy, because
        // removing the target first would delete the source.
        if (QFileInfo(config.caFile()).absoluteFilePath() != QFileInfo(copy).absoluteFilePath()) {
            QFile::remove(copy);
            if (!QFile::copy(config.caFile(), copy))
                return Fail(error, QStringLiteral("인증서 파일을 복사할 수 없습니다: %1").arg(config.caFile()));
        }
        // Runs in both branches, so a copy that was reused is restricted too.
        Paths::MakePrivate(copy);
        config.setCaFile(copy);
    }
    if (!config.save(Paths::ConfigFile()))
        return Fail(error, QStringLiteral("설정을 저장할 수 없습니다: %1").arg(Paths::ConfigFile()));
    return true;
}
