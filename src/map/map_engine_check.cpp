/*
 * Checks, before the browser engine starts, whether it can run here, and words the Korean note
 * shown when it cannot. CurrentMapEngineFacts reads the effective user, the environment and the
 * helper file; MapEngineProblem judges only the facts it is given.
 */
#include "map/map_engine_check.h"

#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>

#include <unistd.h>

namespace {

bool SandboxSwitchedOff() {
    const QByteArray disable = qgetenv("QTWEBENGINE_DISABLE_SANDBOX").trimmed();
    // Any non-empty value other than "0" switches the sandbox off, so "1", "true" and "yes" all
    // count.
    if (!disable.isEmpty() && disable != "0")
        return true;
    // Only an exact "--no-sandbox" word counts; "--no-sandbox=1" does not.
    return qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").split(' ').contains(QByteArrayLiteral("--no-sandbox"));
}

QString HelperProcessFile() {
    const QString configured = qEnvironmentVariable("QTWEBENGINEPROCESS_PATH");
    if (!configured.isEmpty())
        return configured;
    return QDir(QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath))
        .filePath(QStringLiteral("QtWebEngineProcess"));
}

} // namespace

MapEngineFacts CurrentMapEngineFacts() {
    MapEngineFacts facts;
    facts.root = ::geteuid() == 0;
    facts.sandboxDisabled = SandboxSwitchedOff();
    const QFileInfo helper(HelperProcessFile());
    // A helper file that exists but cannot be executed counts as missing.
    facts.helperPresent = helper.isFile() && helper.isExecutable();
    return facts;
}

QString MapEngineProblem(const MapEngineFacts &facts) {
    if (!facts.helperPresent)
        return QStringLiteral(
            "지도를 표시할 수 없습니다.\n지도 표시 구성 요소(Qt WebEngine)가 설치되어 있지 않습니다.");
    if (facts.root && !facts.sandboxDisabled)
        return QStringLiteral(
            "지도를 표시할 수 없습니다.\n관리자(root) 계정으로 실행 중에는 지도를 사용할 수 없습니다. "
            "일반 사용자 계정으로 프로그램을 실행해 주세요.");
    return {};
}

QString MapRenderCrashText() {
    return QStringLiteral("지도를 표시할 수 없습니다.\n지도 화면이 비정상 종료되었습니다. 프로그램을 다시 시작하면 "
                          "지도를 다시 불러옵니다.");
}
