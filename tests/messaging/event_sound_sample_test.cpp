// The settings window's sound sample: the order announcement at the chosen volume, also
// while the stored switch keeps announcements silent.

#include "messaging/event_sound_sample.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

class SampleOutput : public SoundOutput {
public:
    QStringList played;
    void play(const QString &resource) override { played << resource; }
};

TEST(EventSoundSample, PlaysTheOrderAnnouncementAtEachVolume) {
    SampleOutput output;
    EventSoundSample sample(output);
    for (int volume : {1, 2, 3})
        sample.playSample(volume);
    EXPECT_EQ(output.played, (QStringList{EventSoundResource(QStringLiteral("delivery_order"), 1),
                                          EventSoundResource(QStringLiteral("delivery_order"), 2),
                                          EventSoundResource(QStringLiteral("delivery_order"), 3)}));
    EXPECT_NE(output.played.at(0), output.played.at(2)); // low and normal are different recordings
}

} // namespace
