#pragma once
// Where recordings are played, and what the sound module gives the program. The module
// (src/sound, the only code that links Qt Multimedia) is loaded when the first sound is
// played, so a start that plays nothing never loads the multimedia libraries and their
// audio back end.

#include <QString>
#include <QtPlugin>

#include <memory>

class SoundOutput {
public:
    virtual ~SoundOutput() = default;
    // Plays the resource, cutting off whatever this output still plays.
    virtual void play(const QString &resource) = 0;
};

class SoundOutputFactory {
public:
    virtual ~SoundOutputFactory() = default;
    // A new output to the sound device.
    virtual std::unique_ptr<SoundOutput> createSoundOutput() = 0;
};

#define QUENBYPC_SOUND_OUTPUT_FACTORY_IID "org.quenbypc.SoundOutputFactory/1"
Q_DECLARE_INTERFACE(SoundOutputFactory, QUENBYPC_SOUND_OUTPUT_FACTORY_IID)
