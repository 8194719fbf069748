/*
 * Runs the update step of the start as a coroutine. It detects the install layout, reports any
 * rollback notice, and asks UpdateCheck for a newer version. When one is found, a package-manager
 * install only gets a message box. A self-updating install that holds the single-instance lock
 * downloads and installs the version while the progress bar and the cancel button are driven.
 * After a successful install the new version is started and the coroutine answers Restart; every
 * other path answers Continue. A QPointer is checked after each box and await, so a deleted object
 * ends the run with Continue.
 */
#include "app/startup_update.h"

#include "platform/single_instance.h"
#include "update/install_layout.h"
#include "update/launch_state.h"
#include "update/update_check.h"
#include "update/update_installer.h"

#include "core/logs.h"
#include "ui_common/message_box.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>

using namespace update;

StartupUpdate::StartupUpdate(const Config &config, SingleInstance &instance, QObject *owner, QProgressBar *progress)
    : QObject(owner), config_(config), instance_(instance), progress_(progress),
      programFile_(QCoreApplication::applicationFilePath()), launcher_(std::make_unique<DetachedProgramLauncher>()) {}

StartupUpdate::~StartupUpdate() = default;

QCoro::Task<StartupUpdate::Outcome> StartupUpdate::run(QString currentVersion) {
    QPointer<StartupUpdate> self(this);
    const InstallLayout layout = InstallLayout::detect(programFile_);
    UpdateCheck check(config_);
    check.setProgramFile(programFile_);
    // An empty sequence file leaves UpdateCheck's own setting in place.
    if (!sequenceFile_.isEmpty())
        check.setSequenceFile(sequenceFile_);
    if (layout.selfUpdating) {
        const QString rolledBack = TakeRollbackNotice(layout.root);
        if (!rolledBack.isEmpty()) {
            WriteInfoLog(QStringLiteral("update: the launcher went back from version %1").arg(rolledBack));
            messagebox::Info(QStringLiteral("업데이트"), RollbackNoticeText(rolledBack));
            if (!self)
                co_return Outcome::Continue;
        }
        // The versions listed for this install root are handed to the check as refused, so it does
        // not offer them.
        check.setRefusedVersions(RefusedVersions(layout.root));
    }
    const UpdateCheckResult found = co_await check.run(currentVersion);
    // Only a NewVersion result that carries a description goes on to an install or a notice.
    if (!self || found.code != UpdateCode::NewVersion || !found.description)
        co_return Outcome::Continue;
    if (!layout.selfUpdating) {
        WriteInfoLog(
            QStringLiteral("update: version %1 is available; this install is the package manager's and is not replaced")
                .arg(found.description->version));
        tellNewVersion(found.description->version);
        co_return Outcome::Continue;
    }
    // Only one copy may replace the files; a copy that cannot hold the lock leaves it.
    if (!instance_.acquire()) {
        WriteInfoLog(QStringLiteral("update: another copy holds the lock; version %1 not installed")
                         .arg(found.description->version));
        co_return Outcome::Continue;
    }
    // The range 0..1000 is in thousandths, matching the progress handler below.
    progress_->setRange(0, 1000);
    progress_->setValue(0);
    progress_->setFormat(QStringLiteral("새 버전 %1 받는 중 %p%").arg(found.description->version));
    progress_->show();
    UpdateInstaller installer(layout);
    // A deadline of zero or less keeps the installer's own deadline.
    if (deadlineMs_ > 0)
        installer.setDeadlineMs(deadlineMs_);
    QMetaObject::Connection cancelling;
    if (cancel_) {
        cancel_->setEnabled(true);
        cancel_->show();
        // The connection is kept so it can be undone after the install; disconnecting a default
        // Connection, when no button was set, does nothing.
        cancelling = connect(cancel_, &QPushButton::clicked, &installer, &UpdateInstaller::cancel);
    }
    // The bar counts in thousandths: an archive may be larger than an int counts.
    connect(&installer, &UpdateInstaller::progress, this, [this](qint64 received, qint64 total) {
        // Example: 3,000,000 of 12,000,000 bytes gives 3,000,000*1000/12,000,000 = 250, a quarter
        // of the bar. The product is computed in qint64 before the division; a total of 0 gives 0.
        progress_->setValue(total > 0 ? static_cast<int>(received * 1000 / total) : 0);
    });
    const InstallResult installed = co_await installer.install(*found.description, found.archiveUrl);
    // When the object was deleted during the download, the bar and the button are left as they
    // are.
    if (!self)
        co_return Outcome::Continue;
    disconnect(cancelling);
    if (cancel_)
        cancel_->hide();
    progress_->hide();
    if (!installed.ok) {
        WriteInfoLog(QStringLiteral("update: version %1 not installed, the running version stays: %2")
                         .arg(found.description->version, installed.error));
        co_return Outcome::Continue;
    }
    WriteInfoLog(
        QStringLiteral("update: version %1 installed in %2").arg(found.description->version, installed.program));
    // Started by the per-user launcher, the new version is started through it too, so that
    // the launcher watches its first start (and rolls it back when it does not come up).
    const QFileInfo viaLauncher(qEnvironmentVariable("QUENBYPC_LAUNCHER"));
    // Falls back to the installed program when the variable is unset or names no executable file.
    const QString restart =
        viaLauncher.isFile() && viaLauncher.isExecutable() ? viaLauncher.absoluteFilePath() : installed.program;
    if (!launcher_->startDetached(restart, RestartArguments(QCoreApplication::arguments()), QDir::currentPath())) {
        // The new version is current and starts next time; this run goes on.
        WriteInfoLog(QStringLiteral("update: %1 could not be started").arg(installed.program));
        co_return Outcome::Continue;
    }
    // Restart tells the caller to close the window, since the new process is already running.
    co_return Outcome::Restart;
}

void StartupUpdate::tellNewVersion(const QString &version) {
    messagebox::Info(
        QStringLiteral("업데이트"),
        QStringLiteral("새 버전(%1)이 있습니다.\n패키지 관리자로 프로그램을 업데이트해 주세요.").arg(version));
}
