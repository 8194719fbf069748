#include "messaging/event_sound_sample.h"

void EventSoundSample::playSample(int volume) {
    // A player of its own, switched on: the sample sounds even while announcements are off.
    EventSoundPlayer player(output_);
    SoundSettings settings;
    settings.soundOn = true;
    settings.volume = volume;
    player.setSettings(settings);
    player.PlayEventSound(QStringLiteral("delivery_order"));
}
