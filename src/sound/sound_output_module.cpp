#include "sound/sound_output_module.h"

#include <QSoundEffect>
#include <QUrl>

QtSoundOutput::QtSoundOutput(QObject *parent) : QObject(parent) {}

QtSoundOutput::~QtSoundOutput() = default;

void QtSoundOutput::play(const QString &resource) {
    if (current_) {
        current_->stop();
        current_->deleteLater();
    }
    auto *effect = new QSoundEffect(this);
    effect->setSource(QUrl(QStringLiteral("qrc") + resource));
    // A sound that is not loaded yet starts as soon as it is.
    effect->play();
    current_ = effect;
}

std::unique_ptr<SoundOutput> SoundOutputModule::createSoundOutput() {
    return std::make_unique<QtSoundOutput>();
}
