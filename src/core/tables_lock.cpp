/*
 * Takes an exclusive advisory flock on the data folder's own descriptor, polling every 50 ms until
 * the wait runs out, and keeps that descriptor open until the destructor unlocks and closes it.
 */
#include "core/tables_lock.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

int g_startWaitMs = 10000;

} // namespace

int TablesLock::startWaitMs() { return g_startWaitMs; }

void TablesLock::setStartWaitMs(int ms) { g_startWaitMs = ms; }

TablesLock::TablesLock(const QString &dir, int waitMs) {
    const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const int rc = ::flock(fd, LOCK_EX | LOCK_NB);
        if (rc == 0) {
            fd_ = fd;
            return;
        }
        // EINTR retries at once; any other error, or EWOULDBLOCK once waitMs has passed, gives up,
        // so a waitMs of 0 tries just once.
        if (errno != EINTR && (errno != EWOULDBLOCK || waited.elapsed() >= waitMs))
            break;
        if (errno == EWOULDBLOCK)
            QThread::msleep(50);
    }
    ::close(fd);
}

TablesLock::~TablesLock() {
    if (fd_ >= 0) {
        ::flock(fd_, LOCK_UN);
        ::close(fd_);
    }
}
