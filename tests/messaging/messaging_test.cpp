// Sounds (the switch and volume rule, the recordings in the resources), alert windows
// (markup, escaping, replacement, fade-out) and the delivery labels and deposit warning.

#include "messaging/delivery_labels.h"
#include "messaging/sound_player.h"
#include "support/built_modules.h"
#include "support/wait_until.h"
#include "ui_common/alert_window.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

class RecordingOutput : public SoundOutput {
public:
    QStringList played;
    void play(const QString &resource) override { played << resource; }
};

// Each case sets the sound switch and the volume, plays one set, and compares the recordings
// handed to the output. An empty expected path means the output must receive no call at all.
TEST(EventSounds, SwitchAndVolumePickTheRecording) {
    struct Case {
        bool soundOn;
        int volume;
        QString set;
        QString expected; // empty: silent
    };
    // With the switch on, volume 1 maps to the "_low" file and 2 to the "_medium" file. Volumes 3,
    // 0 and 7 all map to the plain file, so only 1 and 2 choose a quieter recording. With the
    // switch off nothing plays at any volume. The set name is the file stem: officeman_complete at
    // volume 2 gives ":/sounds/officeman_complete_medium.wav".
    const QList<Case> cases{
        {false, 2, "delivery_order", ""},
        {false, 3, "delivery_order", ""},
        {true, 1, "delivery_order", ":/sounds/delivery_order_low.wav"},
        {true, 2, "delivery_order", ":/sounds/delivery_order_medium.wav"},
        {true, 3, "delivery_order", ":/sounds/delivery_order.wav"},
        {true, 0, "delivery_order", ":/sounds/delivery_order.wav"}, // a stored 0 plays normally
        {true, 7, "delivery_order", ":/sounds/delivery_order.wav"},
        {true, 2, "officeman_complete", ":/sounds/officeman_complete_medium.wav"},
    };
    // Each case gets a fresh output and player, so a recording from an earlier case cannot show up
    // in played.
    for (const Case &c : cases) {
        RecordingOutput out;
        EventSoundPlayer player(out);
        player.setSettings({c.soundOn, c.volume});
        player.PlayEventSound(c.set);
        // The streamed switch and volume name the failing case in the test output.
        EXPECT_EQ(out.played, c.expected.isEmpty() ? QStringList{} : QStringList{c.expected})
            << c.soundOn << "/" << c.volume;
    }
}

// No setSettings call is made, so the player's default settings must have the sound switch off.
TEST(EventSounds, DefaultSettingsKeepSilent) {
    RecordingOutput out;
    EventSoundPlayer player(out);
    player.PlayEventSound(QStringLiteral("delivery_deny"));
    EXPECT_TRUE(out.played.isEmpty());
}

// Every set has its three recordings in the resources: 8000 Hz mono 8-bit PCM WAV of the
// set's length, the medium one quieter than the normal one and the low one quieter still.
TEST(EventSounds, RecordingsAreInTheResourcesInTheirFormat) {
    // The resource bundle is registered before any ":/sounds" path is opened. Without it every
    // QFile::open below would fail.
    RegisterSoundResources();
    // Each pair is a set name and its expected length in seconds. All three volumes of a set must
    // have that length to within 10 ms.
    const QList<std::pair<QString, double>> sets{
        {"delivery_order", 1.8},  {"delivery_complete", 2.1},  {"delivery_message", 1.5}, {"delivery_deny", 5.0},
        {"officeman_start", 0.8}, {"officeman_complete", 1.7}, {"call_ring", 1.2}};
    for (const auto &[set, seconds] : sets) {
        // 8-bit samples lie at most 128 from their midpoint, so 256 is above any possible peak.
        // The first, normal-volume file therefore only has to be non-silent.
        int previousPeak = 256;
        // The files are visited normal, medium, low, so each peak must be strictly below the one
        // before it.
        for (const int volume : {3, 2, 1}) {
            const QString path = EventSoundResource(set, volume);
            SCOPED_TRACE(path.toStdString());
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            const QByteArray wav = f.readAll();
            // 44 bytes is the size of the canonical RIFF/WAVE header, which keeps the fixed
            // offsets read below inside the buffer.
            ASSERT_GE(wav.size(), 44);
            EXPECT_EQ(wav.left(4), QByteArray("RIFF"));
            EXPECT_EQ(wav.mid(8, 4), QByteArray("WAVE"));
            // These readers are little-endian reads at canonical header offsets: 20 is the format
            // tag, 22 the channel count, 24 the sample rate and 34 the bits per sample.
            const auto u16 = [&](int at) { return qFromLittleEndian<quint16>(wav.constData() + at); };
            const auto u32 = [&](int at) { return qFromLittleEndian<quint32>(wav.constData() + at); };
            EXPECT_EQ(u16(20), 1);     // PCM
            EXPECT_EQ(u16(22), 1);     // mono
            EXPECT_EQ(u32(24), 8000u); // samples per second
            EXPECT_EQ(u16(34), 8);     // bits per sample
            // The data chunk is searched for rather than assumed at offset 36, so extra chunks
            // before it are tolerated. Its four-byte size follows the tag.
            const int data = wav.indexOf("data");
            ASSERT_GT(data, 0);
            const quint32 samples = u32(data + 4);
            // For 8-bit mono one byte is one sample, so the chunk size divided by 8000 is the
            // duration. For example, 14400 bytes is 1.8 s, the length of delivery_order.
            EXPECT_NEAR(samples / 8000.0, seconds, 0.01);
            int peak = 0;
            // 8-bit PCM is unsigned with silence at 128, so the peak is the largest distance of
            // any sample byte from 128, between 0 and 128.
            for (int i = data + 8; i < wav.size(); ++i)
                peak = std::max(peak, std::abs(int(quint8(wav[i])) - 128));
            EXPECT_GT(peak, 0) << "silent recording";
            EXPECT_LT(peak, previousPeak);
            previousPeak = peak;
        }
    }
}

// The program's output loads the sound module on the first recording it finds, not before,
// and hands every recording after that to it.
TEST(SoundModule, LoadedOnTheFirstSoundAndPlaysEach) {
    // The output receives only the path of the module the build produced. The test expects it not
    // to load anything on construction.
    SoundModuleOutput out(BuiltSoundModuleFile());
    // The spy keeps the resource argument of each started signal, one per recording the module
    // began.
    QSignalSpy started(&out, &SoundModuleOutput::started);
    EXPECT_FALSE(out.moduleLoaded());
    // A path with no resource behind it must neither load the module nor emit started.
    out.play(QStringLiteral(":/sounds/no_such_set.wav"));
    EXPECT_FALSE(out.moduleLoaded()) << "nothing to play, nothing loaded";
    EXPECT_TRUE(started.isEmpty());
    // Volume 2 selects the medium recordings, which the started arguments below are compared with.
    for (const QString &set : {QStringLiteral("call_ring"), QStringLiteral("delivery_order")})
        out.play(EventSoundResource(set, 2));
    EXPECT_TRUE(out.moduleLoaded());
    ASSERT_EQ(started.size(), 2);
    EXPECT_EQ(started[0].value(0).toString(), QStringLiteral(":/sounds/call_ring_medium.wav"));
    EXPECT_EQ(started[1].value(0).toString(), QStringLiteral(":/sounds/delivery_order_medium.wav"));
}

// A missing module and a file that is no module: sounds are skipped, quietly, every time.
TEST(SoundModule, MissingOrRefusedModuleSkipsTheSounds) {
    // The first pass leaves the module file absent. The second writes a few text bytes, so a file
    // exists but cannot be loaded as a module.
    for (const bool junk : {false, true}) {
        // QTemporaryDir removes itself at the end of each pass, so the second pass does not see
        // the first pass's state.
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("quenbypc-sound.so"));
        if (junk) {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("not a module");
        }
        SoundModuleOutput out(file);
        QSignalSpy started(&out, &SoundModuleOutput::started);
        // Two plays check that the failure is repeated each time without a started signal or a
        // load. Volume 0 picks the normal recording.
        out.play(EventSoundResource(QStringLiteral("call_ring"), 0));
        out.play(EventSoundResource(QStringLiteral("delivery_order"), 0));
        EXPECT_FALSE(out.moduleLoaded()) << junk;
        EXPECT_TRUE(started.isEmpty()) << junk;
    }
}

// Event markup puts the title inside "[ ]" with spaces, followed by two <br>. It turns each \r in
// the body into <br> and ends the body with <br>.
TEST(Alerts, MarkupEscapesServerTextAndKeepsTheProgramsOwn) {
    EXPECT_EQ(EventAlertMarkup(QStringLiteral("배달요청"),
                               QStringLiteral("대행업무를 수행할 수 없습니다.\r업소에서 처리바랍니다.")),
              QStringLiteral("<P align=\"center\"></P>[ 배달요청 ]<br><br><P align=\"center\"></P> "
                             "대행업무를 수행할 수 없습니다.<br>업소에서 처리바랍니다.<br>"));
    // Tags, ampersands and double quotes in the body must come out as entities, so text from the
    // server cannot add markup to the label.
    EXPECT_EQ(EventAlertMarkup(QStringLiteral("t"), QStringLiteral("<img src=x onerror=1> & \"q\"")),
              QStringLiteral("<P align=\"center\"></P>[ t ]<br><br><P align=\"center\"></P> "
                             "&lt;img src=x onerror=1&gt; &amp; &quot;q&quot;<br>"));
    // ShowAlertMarkup writes the brackets without spaces and uses <br/> around the body. It turns
    // "\r\n" into one <br>, not two.
    EXPECT_EQ(ShowAlertMarkup(QStringLiteral("수정불가"), QStringLiteral("a\r\nb")),
              QStringLiteral("<P align=\"center\"></P>[수정불가]<br/><br/>a<br>b<br/>"));
}

TEST(Alerts, ANewAlertReplacesTheOneShownAndEachFadesOut) {
    EventAlertWindow window(QStringLiteral("alter_server"));
    // The second call comes while the first alert is still held for 1500 ms. The window must drop
    // the first text and take the new 100 ms display time.
    ShowEventAlert(&window, QStringLiteral("배달요청"), QStringLiteral("first"), 1500);
    ShowEventAlert(&window, QStringLiteral("배달요청"), QStringLiteral("second"), 100);
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.markup().contains(QStringLiteral("second")));
    EXPECT_FALSE(window.markup().contains(QStringLiteral("first")));
    EXPECT_EQ(window.displayTime(), 100);
    // After the 100 ms hold the window starts fading. It stays visible while fading and hides only
    // when the fade ends, which must happen within 5 s.
    EXPECT_TRUE(WaitUntil([&] { return window.fading(); }, 1000));
    EXPECT_TRUE(window.isVisible()) << "fading, not gone at once";
    EXPECT_TRUE(WaitUntil([&] { return !window.isVisible(); }, 5000));
    EXPECT_FALSE(window.holding());

    // ShowAlert takes no display time, and the 100 ms left by the last ShowEventAlert is still in
    // force afterwards.
    ShowAlert(&window, QStringLiteral("수정불가"), QStringLiteral("x"));
    EXPECT_EQ(window.displayTime(), 100);
    EXPECT_TRUE(window.label()->text().startsWith(QStringLiteral("<P align=\"center\"></P>[수정불가]")));
}

TEST(DeliveryLabels, BalanceDelayAndDepositWarningRule) {
    // Thousands are grouped with commas, and zero gives "0" rather than an empty text.
    EXPECT_EQ(BalanceLabelText(1234567), QStringLiteral("1,234,567"));
    EXPECT_EQ(BalanceLabelText(0), QStringLiteral("0"));
    struct W {
        bool prepaid;
        qint64 balance;
        bool due;
    };
    // For a prepaid store the warning is due for a balance from 1 to 19999. At 20000 it is not
    // due, and a balance of 0 is exempt. A store that is not prepaid is not warned at 5000.
    for (const W &w :
         QList<W>{{true, 19999, true}, {true, 20000, false}, {true, 0, false}, {true, 1, true}, {false, 5000, false}})
        EXPECT_EQ(DepositWarningDue(w.prepaid, w.balance), w.due) << w.balance;
    // The balance comes as text and is formatted with commas inside the brackets. \r separates the
    // two lines, as in the other alert texts.
    EXPECT_EQ(DepositWarningText(QStringLiteral("19999")), QStringLiteral("남은예치금 [19,999]\r예치금을 입금하세요."));

    DeliveryStateLabel label;
    EXPECT_EQ(label.objectName(), QStringLiteral("lbl_delivery_state"));
    // A delay of "20" switches the label to the two-line minutes text, makes it blink and gives it
    // the delay colour.
    label.setDelay(QStringLiteral("20"));
    EXPECT_EQ(label.text(), QStringLiteral("20분\n지연상황"));
    EXPECT_TRUE(label.blinking());
    EXPECT_TRUE(label.styleSheet().contains(QLatin1String(DeliveryStateLabel::kDelayColour)));
    // "0" restores the plain caption with a white style and stops the blinking.
    label.setDelay(QStringLiteral("0"));
    EXPECT_EQ(label.text(), QStringLiteral("배달대행상황"));
    EXPECT_FALSE(label.blinking());
    EXPECT_TRUE(label.styleSheet().contains(QStringLiteral("white")));
}

TEST(DeliveryLabels, DepositWarningShowsOnceAfterMapTimer1) {
    EventAlertWindow window(QStringLiteral("AdvAlertWindow1"));
    DepositWarning warning(&window);
    // The warning's timer carries the object name asserted here.
    EXPECT_EQ(warning.timer().objectName(), QStringLiteral("MapTimer1"));
    // The alert is not shown during start itself. It appears when the timer fires, within 2 s.
    warning.start(QStringLiteral("15000"));
    EXPECT_FALSE(window.isVisible());
    ASSERT_TRUE(WaitUntil([&] { return window.isVisible(); }, 2000));
    // Once the warning has shown, the timer is no longer active, so one start gives one alert.
    EXPECT_FALSE(warning.timer().isActive()) << "shown once per start";
    EXPECT_TRUE(window.markup().contains(QStringLiteral("남은예치금 [15,000]<br>예치금을 입금하세요.")));
    // The deposit warning is held for 1500 ms, unlike the 100 ms of the test above.
    EXPECT_EQ(window.displayTime(), 1500);
}

} // namespace
