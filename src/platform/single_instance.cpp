/*
 * Keeps one copy of the program per working folder by taking an exclusive, non-blocking flock on a
 * lock file. acquire keeps the open, locked descriptor in fd_ until release or destruction. isHeld
 * probes by taking the lock and dropping it at once.
 */
#include "platform/single_instance.h"

#include "core/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

FileLockSingleInstance::FileLockSingleInstance(QString lockFile) : path_(std::move(lockFile)) {
    if (path_.isEmpty())
        path_ = QDir(Paths::WorkDir()).filePath(QStringLiteral("quenbypc.lock"));
}

FileLockSingleInstance::~FileLockSingleInstance() { release(); }

int FileLockSingleInstance::openLockFile() const {
    Paths::EnsureDir(QFileInfo(path_).absolutePath());
    const QByteArray name = QFile::encodeName(path_);
    return ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
}

bool FileLockSingleInstance::isHeld() {
    // An open fd_ means this copy already holds the lock.
    if (fd_ >= 0)
        return true;
    const int fd = openLockFile();
    if (fd < 0)
        return false; // no lock file can be made: nobody can hold it either
    int rc;
    do {
        // An interrupted call is retried; any other failure leaves the loop with errno still set.
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    // Only EWOULDBLOCK counts as held by another copy; a successful probe (rc 0) or any other
    // error reports not held.
    const bool held = rc != 0 && errno == EWOULDBLOCK;
    ::close(fd); // closing drops a lock taken just for the probe
    return held;
}

bool FileLockSingleInstance::acquire() {
    if (fd_ >= 0)
        return true;
    const int fd = openLockFile();
    if (fd < 0)
        return false;
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    // On failure the descriptor is closed and fd_ stays -1.
    if (rc != 0) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

void FileLockSingleInstance::release() {
    if (fd_ >= 0) {
        ::flock(fd_, LOCK_UN);
        ::close(fd_);
        fd_ = -1;
    }
}
