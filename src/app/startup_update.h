#pragma once
// The update step of the start: checks for a signed new version in the background and,
// where the program may replace itself, installs it while the main window shows the
// download's progress, then starts the new version. Every other outcome lets the start go
// on with the running version; a failed installation is logged and changes nothing.

#include "update/program_launcher.h"

#include <QObject>
#include <QString>

#include <memory>

#include <qcoro/qcorotask.h>

class Config;
class QProgressBar;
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

    QCoro::Task<Outcome> run(QString currentVersion);

private:
    // A box: the package manager's install is updated by the package manager.
    void tellNewVersion(const QString &version);

    const Config &config_;
    SingleInstance &instance_;
    QProgressBar *progress_;
    QString programFile_;
    std::unique_ptr<update::ProgramLauncher> launcher_;
};
