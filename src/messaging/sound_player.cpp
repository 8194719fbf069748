/*
 * Plays event sounds in two layers. EventSoundPlayer applies the on/off switch and the volume to
 * pick a resource path and hands it to a SoundOutput. SoundModuleOutput first checks that the
 * recording exists, then loads the sound module once through LoadModule and forwards to the output
 * that the module's factory creates.
 */
#include "messaging/sound_player.h"

#include "core/logs.h"
#include "core/program_modules.h"

#include <QFile>

// Module file name tried when no explicit file is given to SoundModuleOutput.
const char *const kSoundModuleFileName = "quenbypc-sound.so";

// The resources live in this static library; they are registered once before first use.
void RegisterSoundResources() {
    // The function-local static runs its initialiser once, even when first reached from several
    // threads.
    static const bool done = [] {
        Q_INIT_RESOURCE(sounds);
        return true;
    }();
    (void)done;
}

QString EventSoundName(const QString &set, int volume) {
    // Volume 1 is low and 2 is medium, and any other value gives the normal recording. For
    // example, "delivery_order" at 2 gives ":/sounds/delivery_order_medium.wav".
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
    // Only one load attempt is made per object, so a missing or refused module is not retried and
    // later sounds are skipped.
    if (tried_)
        return output_ != nullptr;
    tried_ = true;
    auto *factory =
        LoadModule<SoundOutputFactory>(ModuleFilesToTry(moduleFile_, QString::fromLatin1(kSoundModuleFileName)),
                                       QStringLiteral("PlayEventSound"), QStringLiteral("sound"));
    if (factory)
        output_ = factory->createSoundOutput();
    return output_ != nullptr;
}

void SoundModuleOutput::play(const QString &resource) {
    // Checking the resource first keeps a missing recording from loading the module at all.
    if (!QFile::exists(resource)) {
        WriteInfoLog(QStringLiteral("PlayEventSound: no recording %1").arg(resource));
        return;
    }
    if (!loadModule())
        return;
    output_->play(resource);
    // Emitted only after the recording has been handed to the loaded output.
    emit started(resource);
}
