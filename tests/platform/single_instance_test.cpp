/*
 * Checks that FileLockSingleInstance keeps one running copy per home directory through a lock on
 * quenbypc.lock, not through the file's existence. isHeld reports whether any copy holds the lock,
 * this one included; acquire succeeds again for the holder and fails for the others; release frees
 * the lock for the next copy. A forked child takes the lock with flock to show that a killed
 * holder frees it.
 */
#include "platform/single_instance.h"
#include "support/temp_home.h"

#include <QFile>
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

TEST(FileLockSingleInstance, SecondCopySeesTheLockAndCannotTakeIt) {
    TempHome home;
    FileLockSingleInstance first;
    FileLockSingleInstance second;
    EXPECT_EQ(first.lockFile(), home.file("quenbypc.lock"));

    EXPECT_FALSE(first.isHeld());
    ASSERT_TRUE(first.acquire());
    EXPECT_TRUE(first.acquire()) << "taking it again while held";
    EXPECT_TRUE(first.isHeld());
    EXPECT_TRUE(second.isHeld());
    EXPECT_FALSE(second.acquire());

    first.release();
    EXPECT_FALSE(second.isHeld());
    EXPECT_TRUE(second.acquire());
    EXPECT_TRUE(first.isHeld());
}

TEST(FileLockSingleInstance, LeftoverFileOfACrashedCopyDoesNotBlock) {
    TempHome home;
    QFile leftover(home.file("quenbypc.lock"));
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.write("12345\n");
    leftover.close();

    FileLockSingleInstance copy;
    EXPECT_FALSE(copy.isHeld());
    EXPECT_TRUE(copy.acquire());
}

TEST(FileLockSingleInstance, LockOfAKilledProcessIsReleased) {
    TempHome home;
    FileLockSingleInstance copy;
    const QByteArray path = QFile::encodeName(copy.lockFile());

    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only plain system calls after fork.
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT, 0600);
        // The child reports through the pipe whether flock succeeded, and the parent blocks on
        // that byte, so it checks only after the lock is taken.
        const char ok = (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0) ? '1' : '0';
        (void)!::write(ready[1], &ok, 1);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char ok = 0;
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(ok, '1');

    EXPECT_TRUE(copy.isHeld());
    EXPECT_FALSE(copy.acquire());

    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_FALSE(copy.isHeld());
    EXPECT_TRUE(copy.acquire());
}
