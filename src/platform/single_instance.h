#pragma once
// One running copy of the program per working folder. The lock is an advisory lock
// (flock) on a file in the working folder: the kernel drops it when the holder ends,
// so a crashed copy never leaves it stuck.

#include <QString>

class SingleInstance {
public:
    virtual ~SingleInstance() = default;
    // True when some copy (another one, or this one after acquire()) holds the lock.
    virtual bool isHeld() = 0;
    // Takes the lock for the rest of the run. False when another copy holds it.
    // Taking it again once held is a success.
    virtual bool acquire() = 0;
};

class FileLockSingleInstance : public SingleInstance {
public:
    // lockFile empty: "quenbypc.lock" in the working folder.
    explicit FileLockSingleInstance(QString lockFile = QString());
    ~FileLockSingleInstance() override;
    FileLockSingleInstance(const FileLockSingleInstance &) = delete;
    FileLockSingleInstance &operator=(const FileLockSingleInstance &) = delete;

    bool isHeld() override;
    bool acquire() override;
    void release();
    QString lockFile() const { return path_; }

private:
    int openLockFile() const;

    QString path_;
    int fd_ = -1; // open and locked while this copy holds the lock
};

