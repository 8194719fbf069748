// An import of 20,000 details killed with SIGKILL at chosen steps and at moments during
// the writing: the next start always finds one whole address book, the old one or the
// new one, and no files of the switch left behind.

#include "import_crash_books.h"

#include "core/paths.h"
#include "core/table_schema.h"
#include "support/data_folder_files.h"
#include "support/temp_home.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <iostream>

namespace {

// The next line the child prints, without its line end; empty when none came.
QByteArray NextLine(QProcess &child) {
    while (!child.canReadLine())
        if (!child.waitForReadyRead(30000))
            return {};
    return child.readLine().trimmed();
}

// One import in a fresh home holding the old book. `stopAt` names the step where the
// child stops (then it is killed there); otherwise it is killed `delayMs` after its
// first detail was written, or left to finish when `delayMs` is negative.
struct ImportRun {
    QString book;         // what the next start finds: "old", "new" or "mixed"
    bool killed = false;  // false: the import finished before the kill
    qint64 writingMs = 0; // from the first detail written to the end of the import
};

ImportRun RunImport(const char *stopAt, qint64 delayMs) {
    ImportRun run;
    TempHome home;
    {
        LocalTables dmf;
        EXPECT_TRUE(crashbooks::StoreOldBook(dmf));
    }
    QProcess child;
    child.start(QStringLiteral(IMPORT_CRASH_CHILD), {stopAt ? QString::fromLatin1(stopAt) : QStringLiteral("-")});
    EXPECT_TRUE(child.waitForStarted(30000));
    EXPECT_EQ(NextLine(child), QByteArray("writing"));
    QElapsedTimer writing;
    writing.start();
    if (stopAt)
        EXPECT_EQ(NextLine(child), QByteArray("stopped"));
    else if (delayMs >= 0)
        QThread::msleep(static_cast<unsigned long>(delayMs));
    else
        EXPECT_EQ(NextLine(child), QByteArray("done"));
    run.writingMs = writing.elapsed();
    if (delayMs >= 0 || stopAt)
        child.kill(); // SIGKILL
    EXPECT_TRUE(child.waitForFinished(30000));
    run.killed = child.exitStatus() == QProcess::CrashExit;

    LocalTables dmf;
    run.book = crashbooks::BookIn(dmf);
    EXPECT_TRUE(StrayDataFiles().isEmpty()) << StrayDataFiles().join(QLatin1Char(' ')).toStdString();
    return run;
}

void Report(const QString &point, const ImportRun &run) {
    std::cout << "[ kill ] " << point.toStdString() << (run.killed ? "" : " (finished first)") << " -> "
              << run.book.toStdString() << std::endl;
}

TEST(ImportCrash, KilledImportLeavesOneWholeBook) {
    // Left alone, the import gives the new book; its length sets the timed kills below.
    const ImportRun whole = RunImport(nullptr, -1);
    ASSERT_EQ(whole.book, QStringLiteral("new"));
    ASSERT_FALSE(whole.killed);

    // Stopped and killed at named steps: before the marker the old book, from it on the new.
    const std::pair<const char *, const char *> steps[] = {
        {"RowWritten:10000", "old"}, {"NewFilesWritten:0", "old"}, {"OldFilesClosed:0", "old"},
        {"MarkerWritten:0", "new"},  {"OldLogRemoved:1", "new"},   {"FileRenamed:0", "new"},
        {"FileRenamed:1", "new"},    {"Reattached:0", "new"},
    };
    for (const auto &[step, book] : steps) {
        SCOPED_TRACE(step);
        const ImportRun run = RunImport(step, 0);
        EXPECT_TRUE(run.killed);
        EXPECT_EQ(run.book, QString::fromLatin1(book));
        Report(QString::fromLatin1(step), run);
    }

    // Killed at moments spread over the writing and the switch: either whole book.
    for (const double share : {0.25, 0.6, 0.9, 0.97}) {
        const qint64 delay = qint64(share * double(whole.writingMs));
        SCOPED_TRACE(delay);
        const ImportRun run = RunImport(nullptr, delay);
        EXPECT_TRUE(run.book == QStringLiteral("old") || run.book == QStringLiteral("new")) << run.book.toStdString();
        Report(QStringLiteral("%1 ms of %2").arg(delay).arg(whole.writingMs), run);
    }
}

} // namespace
