#pragma once
// The tables lock: while one copy of the program replaces tables (the address import's
// table switch) or finishes a switch a crash cut short (at the start), no other copy on
// the same data folder may do either. Otherwise a second copy's start would take the new
// files of an import still being written for the leftovers of a crash and remove them,
// and the import would then "succeed" over the old book.
//
// The lock is an advisory lock (flock) on the data folder itself, so it leaves no file
// behind; the kernel drops it when its holder ends, so a crashed copy never leaves it
// stuck. Two locks in one process exclude each other as two copies do.

#include <QString>

class TablesLock {
public:
    // How long a start waits for another copy's switch before it gives up (default 10 s).
    static int startWaitMs();
    static void setStartWaitMs(int ms);

    // Takes the lock on `dir`, waiting up to `waitMs` for another holder to let go.
    // held() tells whether it was taken; the destructor gives it back.
    TablesLock(const QString &dir, int waitMs);
    ~TablesLock();
    TablesLock(const TablesLock &) = delete;
    TablesLock &operator=(const TablesLock &) = delete;

    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};
