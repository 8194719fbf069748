#include "messaging/sound_player.h"

#include "core/logs.h"
#include "core/program_modules.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPluginLoader>

const char *const kSoundModuleFileName = "quenbypc-sound.so";

// The resources live in this static library; they are registered once before first use.
void RegisterSoundResources() {
    static const bool done = [] {
        Q_INIT_RESOURCE(sounds);
        return true;
    }();
    (void)done;
}

QString EventSoundName(const QString &set, int volume) {
    if (volume == 1)
        return set + QStringLiteral("_low");
    if (volume == 2)
        return set + QStringLiteral("_medium");
    return set;
}

QString EventSoundResource(const QString &set, int volume) {
    return QStringLiteral(":/sounds/") + EventSoundName(set, volume) + QStringLiteral(".wav");
}

void EventSoundPlayer::PlayEventSound(const QString &set) {
    if (!settings_.soundOn)
        return;
    output_.play(EventSoundResource(set, settings_.volume));
}

SoundModuleOutput::SoundModuleOutput(QString moduleFile, QObject *parent)
    : QObject(parent), moduleFile_(std::move(moduleFile)) {
    RegisterSoundResources();
}

SoundModuleOutput::~SoundModuleOutput() = default;

bool SoundModuleOutput::loadModule() {
    if (tried_)
        return output_ != nullptr;
    tried_ = true;
    const QStringList candidates =
        moduleFile_.isEmpty()
            ? ProgramModuleCandidates(QCoreApplication::applicationDirPath(), QString::fromLatin1(kSoundModuleFileName))
            : QStringList{moduleFile_};
    for (const QString &file : candidates) {
        if (!QFileInfo(file).isFile())
            continue;
        // The loader is not unloaded: the module's code stays for the rest of the run.
        QPluginLoader loader(file);
        auto *factory = qobject_cast<SoundOutputFactory *>(loader.instance());
        if (!factory) {
            WriteInfoLog(
                QStringLiteral("PlayEventSound: sound module not usable: %1 %2").arg(file, loader.errorString()));
            continue;
        }
        output_ = factory->createSoundOutput();
        return output_ != nullptr;
    }
    WriteInfoLog(QStringLiteral("PlayEventSound: no sound module among %1").arg(candidates.join(QStringLiteral(", "))));
    return false;
}

void SoundModuleOutput::play(const QString &resource) {
    if (!QFile::exists(resource)) {
        WriteInfoLog(QStringLiteral("PlayEventSound: no recording %1").arg(resource));
        return;
    }
    if (!loadModule())
        return;
    output_->play(resource);
    emit started(resource);
}
