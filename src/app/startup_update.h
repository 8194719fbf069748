#pragma once
// The update step of the start: checks for a signed new version in the background and,
// where the program may replace itself, installs it while the main window shows the
// download's progress, then starts the new version. Every other outcome lets the start go
// on with the running version; a failed installation is logged and changes nothing. The
// download has a deadline and a "취소" button; either goes on to the login, nothing replaced.
// In a self-updating install the launcher's rollback is said once here, and the version
// rolled back from is not offered again.

#include "update/program_launcher.h"

#include <QObject>
#include <QString>

#include <memory>

#include <qcoro/qcorotask.h>

class Config;
class QProgressBar;
class QPushButton;
class SingleInstance;

class StartupUpdate : public QObject {
public:
    enum class Outcome {
        Continue, // go on to the login with this version
        Restart,  // the new version was started: close the window
    };

    StartupUpdate(const Config &config, SingleInstance &instance, QObject *owner, QProgressBar *progress);
    ~StartupUpdate() override;

    // The running program's file (by default QCoreApplication::applicationFilePath()).
    void setProgramFile(const QString &file) { programFile_ = file; }
    void setLauncher(std::unique_ptr<update::ProgramLauncher> launcher) { launcher_ = std::move(launcher); }
    // "취소" beside the progress bar, shown while the download runs.
    void setCancelButton(QPushButton *button) { cancel_ = button; }
    // Replaces the download's own deadline (tests).
    void setDownloadDeadlineMs(int ms) { deadlineMs_ = ms; }
    // Where the highest accepted sequence number is kept (tests).
    void setSequenceFile(const QString &file) { sequenceFile_ = file; }

    QCoro::Task<Outcome> run(QString currentVersion);

private:
    // A box: the package manager's install is updated by the package manager.
    void tellNewVersion(const QString &version);

    const Config &config_;
    SingleInstance &instance_;
    QProgressBar *progress_;
    QPushButton *cancel_ = nullptr;
    int deadlineMs_ = 0;
    QString sequenceFile_;
    QString programFile_;
    std::unique_ptr<update::ProgramLauncher> launcher_;
};
