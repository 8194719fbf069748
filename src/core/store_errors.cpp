/*
 * Sorts SQLite errors that arrive as QSqlError into a few kinds, builds a message naming the data
 * folder for each kind, and reports a full disk through a handler that can be replaced.
 * NoteStoreError acts only on DiskFull, and only once after each SetStoreFullHandler call. The
 * handler and the g_fullReported flag are process-wide statics that both functions use.
 */
#include "core/store_errors.h"

#include "core/paths.h"

#include <QDir>
#include <QSqlError>

namespace {

// SQLite's primary result codes (the low byte of an extended code).
enum SqliteCode {
    kPerm = 3,
    kBusy = 5,
    kLocked = 6,
    kReadOnly = 8,
    kIoErr = 10,
    kCorrupt = 11,
    kFull = 13,
    kCantOpen = 14,
    kNoLfs = 22,
    kAuth = 23,
    kNotADb = 26,
};

// A function-local static, so the handler is built on first use.
StoreFullHandler &FullHandler() {
    static StoreFullHandler handler;
    return handler;
}

// Set by the first DiskFull report and cleared only by SetStoreFullHandler, so repeated failures
// produce a single message.
bool g_fullReported = false;

} // namespace

StoreError ClassifyStoreError(const QSqlError &error) {
    if (!error.isValid())
        return StoreError::None;
    bool ok = false;
    // The native code is the extended code as text; masking keeps the primary code, so 266 (an I/O
    // read error) becomes 10 and is classed as Access.
    const int code = error.nativeErrorCode().toInt(&ok) & 0xff;
    // An empty or non-numeric code gives Other.
    if (!ok)
        return StoreError::Other;
    switch (code) {
    case kBusy:
    case kLocked:
        return StoreError::Busy;
    case kPerm:
    case kReadOnly:
    case kIoErr:
    case kCantOpen:
    case kNoLfs:
    case kAuth:
        return StoreError::Access;
    case kFull:
        return StoreError::DiskFull;
    case kCorrupt:
    case kNotADb:
        return StoreError::Damaged;
    default:
        return StoreError::Other;
    }
}

QString StoreErrorMessage(StoreError kind, const QString &folder) {
    const QString shown = QDir::toNativeSeparators(folder);
    switch (kind) {
    case StoreError::None:
        return {};
    case StoreError::Busy:
        return QStringLiteral("자료 폴더(%1)의 자료 파일을 다른 프로그램이 사용하고 있습니다.\n"
                              "그 프로그램을 닫은 뒤 다시 실행하세요.")
            .arg(shown);
    case StoreError::Access:
        return QStringLiteral("자료 폴더(%1)의 파일을 열거나 쓸 수 없습니다.\n"
                              "폴더의 권한과 디스크 상태를 확인한 뒤 다시 실행하세요.")
            .arg(shown);
    case StoreError::DiskFull:
        return QStringLiteral("디스크 공간이 부족하여 자료 폴더(%1)에 저장할 수 없습니다.\n"
                              "디스크 공간을 확보하세요. 저장하지 못한 내용은 다시 입력해야 합니다.")
            .arg(shown);
    case StoreError::Damaged:
        return QStringLiteral("자료 폴더(%1)의 자료 파일이 손상되었습니다.").arg(shown);
    case StoreError::Other:
        return QStringLiteral("자료 폴더(%1)의 자료를 처리하지 못했습니다.").arg(shown);
    // ClassifyStoreError never returns Switching; callers pass it in directly.
    case StoreError::Switching:
        return QStringLiteral("다른 창의 프로그램이 자료 폴더(%1)의 주소록을 저장하고 있습니다.\n"
                              "저장이 끝난 뒤 다시 실행하세요.")
            .arg(shown);
    }
    // Reached only for a value outside the listed enumerators.
    return {};
}

void SetStoreFullHandler(StoreFullHandler handler) {
    FullHandler() = std::move(handler);
    // Clearing the flag lets the new handler receive its own first report.
    g_fullReported = false;
}

void NoteStoreError(const QSqlError &error) {
    if (ClassifyStoreError(error) != StoreError::DiskFull || g_fullReported)
        return;
    g_fullReported = true;
    // The flag is set even when no handler is installed, so that report is not delivered later.
    if (FullHandler())
        FullHandler()(StoreErrorMessage(StoreError::DiskFull, Paths::FdbDir()));
}
