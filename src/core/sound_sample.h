#pragma once
// Plays one sample announcement at a chosen loudness, whatever the stored sound switch
// says: the settings window lets staff hear a volume before they keep it.

class SoundSample {
public:
    virtual ~SoundSample() = default;
    // volume: 1 low, 2 medium, 3 normal.
    virtual void playSample(int volume) = 0;
};
