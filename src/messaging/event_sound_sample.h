#pragma once
// The settings window's "소리 듣기": the order announcement ("delivery_order") at the
// volume on the slider, played through the program's sound output.

#include "core/sound_sample.h"
#include "messaging/sound_player.h"

class EventSoundSample : public SoundSample {
public:
    explicit EventSoundSample(SoundOutput &output) : output_(output) {}
    void playSample(int volume) override;

private:
    SoundOutput &output_;
};
