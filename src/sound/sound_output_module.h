#pragma once
// The sound module as the program loads it with QPluginLoader: it makes the Qt Multimedia
// output behind the SoundOutput interface.

#include "messaging/sound_output.h"

#include <QObject>
#include <QPointer>

class QSoundEffect;

// One sound effect at a time, replaced by the next.
class QtSoundOutput : public QObject, public SoundOutput {
    Q_OBJECT
public:
    explicit QtSoundOutput(QObject *parent = nullptr);
    ~QtSoundOutput() override;
    void play(const QString &resource) override;

private:
    QPointer<QSoundEffect> current_;
};

class SoundOutputModule : public QObject, public SoundOutputFactory {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QUENBYPC_SOUND_OUTPUT_FACTORY_IID)
    Q_INTERFACES(SoundOutputFactory)
public:
    using QObject::QObject;
    std::unique_ptr<SoundOutput> createSoundOutput() override;
};
