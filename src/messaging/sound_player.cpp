#include "messaging/sound_player.h"

#include "core/logs.h"

#include <QFile>
#include <QSoundEffect>
#include <QUrl>

// The resources live in this static library; they are registered once before first use.
static void registerSoundResources() {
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

QtSoundOutput::QtSoundOutput(QObject *parent) : QObject(parent) { registerSoundResources(); }

QtSoundOutput::~QtSoundOutput() = default;

void QtSoundOutput::play(const QString &resource) {
    if (current_) {
        current_->stop();
        current_->deleteLater();
    }
    if (!QFile::exists(resource)) {
        WriteInfoLog(QStringLiteral("PlayEventSound: no recording %1").arg(resource));
        return;
    }
    auto *effect = new QSoundEffect(this);
    effect->setSource(QUrl(QStringLiteral("qrc") + resource));
    // A sound that is not loaded yet starts as soon as it is.
    effect->play();
    current_ = effect;
    emit started(resource);
}
