#pragma once
// The event sounds. Seven sound sets (delivery_order, delivery_complete, delivery_message,
// delivery_deny, officeman_start, officeman_complete, and call_ring for a ringing phone), each recorded in a normal, a medium
// and a low version, carried in the program's resources as ":/sounds/<name>.wav".
//
// The settings row 'delivery'/'sound' decides: int1 "1" plays sounds (anything else keeps
// silent), int2 picks the version ("1" low, "2" medium, anything else normal).
// Playing never blocks the caller; a new sound cuts off one still playing; a sound that
// cannot be played is skipped without a word to the caller.

#include <QObject>
#include <QPointer>
#include <QString>

#include "core/settings_rows.h"

class QSoundEffect;

// The sound switch and volume are the "delivery"/"sound" settings row (SoundSettings).

// The recording to play for a set at a volume: the set name, "_low" or "_medium" added.
QString EventSoundName(const QString &set, int volume);
// Its resource path (":/sounds/<name>.wav").
QString EventSoundResource(const QString &set, int volume);

// Where recordings are played; the real one goes to the sound device.
class SoundOutput {
public:
    virtual ~SoundOutput() = default;
    // Plays the resource, cutting off whatever this output still plays.
    virtual void play(const QString &resource) = 0;
};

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

// Qt Multimedia output: one sound effect at a time, replaced by the next.
class QtSoundOutput : public QObject, public SoundOutput {
    Q_OBJECT
public:
    explicit QtSoundOutput(QObject *parent = nullptr);
    ~QtSoundOutput() override;
    void play(const QString &resource) override;

signals:
    // A recording was handed to the sound device.
    void started(const QString &resource);

private:
    QPointer<QSoundEffect> current_;
};
