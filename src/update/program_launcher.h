#pragma once
// Starts the new version of the program after an update. The program ends right after,
// so the new copy is started with kAfterUpdateArgument and waits for the single-instance
// lock to be released instead of ending at once as a second copy would.

#include <QString>
#include <QStringList>

namespace update {

inline const QString kAfterUpdateArgument = QStringLiteral("--after-update");

class ProgramLauncher {
public:
    virtual ~ProgramLauncher() = default;
    virtual bool startDetached(const QString &program, const QStringList &arguments, const QString &workingFolder) = 0;
};

class DetachedProgramLauncher : public ProgramLauncher {
public:
    bool startDetached(const QString &program, const QStringList &arguments, const QString &workingFolder) override;
};

// The arguments for the new copy: this run's own arguments with kAfterUpdateArgument once.
QStringList RestartArguments(const QStringList &currentArguments);

} // namespace update
