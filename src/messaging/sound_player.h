#pragma once
// The event sounds. Seven sound sets (delivery_order, delivery_complete, delivery_message,
// delivery_deny, officeman_start, officeman_complete, and call_ring for a ringing phone), each recorded in a normal, a
// medium and a low version, carried in the program's resources as ":/sounds/<name>.wav".
//
// The settings row 'delivery'/'sound' decides: int1 "1" plays sounds (anything else keeps
// silent), int2 picks the version ("1" low, "2" medium, anything else normal).
// Playing never blocks the caller; a new sound cuts off one still playing; a sound that
// cannot be played is skipped without a word to the caller.

#include <QObject>
#include <QString>

#include <memory>

#include "core/settings_rows.h"
#include "messaging/sound_output.h"

// The sound switch and volume are the "delivery"/"sound" settings row (SoundSettings).

// The recording to play for a set at a volume: the set name, "_low" or "_medium" added.
QString EventSoundName(const QString &set, int volume);
// Its resource path (":/sounds/<name>.wav").
QString EventSoundResource(const QString &set, int volume);

// Registers the recordings with the program's resources; done by SoundModuleOutput, and
// needed before reading them any other way.
void RegisterSoundResources();

class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    virtual void PlayEventSound(const QString &set) = 0;
};

// Applies the sound settings and hands the chosen recording to an output.
class EventSoundPlayer : public SoundPlayer {
public:
    explicit EventSoundPlayer(SoundOutput &output) : output_(output) {}
    void setSettings(const SoundSettings &settings) { settings_ = settings; }
    const SoundSettings &settings() const { return settings_; }
    void PlayEventSound(const QString &set) override;

private:
    SoundOutput &output_;
    SoundSettings settings_;
};

// The program's sound output. The recording is looked up here; the sound module (Qt
// Multimedia) that plays it is loaded on the first sound and kept for the run. Where the
// module is missing or refused, sounds are skipped with a line in the log.
//
// The module is looked for beside the program, then in ../lib/quenbypc/modules beside its
// folder (ProgramModuleCandidates).
class SoundModuleOutput : public QObject, public SoundOutput {
    Q_OBJECT
public:
    // `moduleFile`: the module to load; empty looks beside the running program.
    explicit SoundModuleOutput(QString moduleFile = QString(), QObject *parent = nullptr);
    ~SoundModuleOutput() override;
    void play(const QString &resource) override;
    // Whether the module is loaded (it is, after the first sound that found it).
    bool moduleLoaded() const { return output_ != nullptr; }

signals:
    // A recording was handed to the sound device.
    void started(const QString &resource);

private:
    bool loadModule();

    QString moduleFile_;
    bool tried_ = false;
    std::unique_ptr<SoundOutput> output_;
};

// The sound module's file name.
extern const char *const kSoundModuleFileName;
