/*
 * Tests sound output in two ways. hasAudioOutput decides from a set of places whether a sound
 * server address, a PulseAudio or PipeWire socket in the runtime folder, or a card list names
 * somewhere to play. CanberraSoundPlayer is checked to stay silent on stderr. Its probe for an
 * audio output is asked only once, however many sounds are played.
 */
#include <gtest/gtest.h>

#include <QString>
#include <filesystem>
#include <string>

#include "Platform/AppKit/AudioOutput.h"
#include "Platform/AppKit/Bundle.h"
#include "Platform/AppKit/SoundPlayer.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

class SoundPlayerTest : public ::testing::Test {
protected:
    // Points the bundle at the resource folder the build defines, and clears it again in TearDown.
    void SetUp() override { platform::Bundle::setResourceDirectory(QStringLiteral(SCRIVLOOM_RESOURCES_DIR)); }
    void TearDown() override { platform::Bundle::setResourceDirectory(QString()); }
};

QString pathOf(const fs::path& path) {
    return QString::fromStdString(path.string());
}

TEST(AudioOutput, ASoundServerOrACardIsAPlaceToPlayTo) {
    support::TempDir folder;
    fs::create_directories(folder / "with-pulse/pulse");
    support::writeFile(folder / "with-pulse/pulse/native", "");
    fs::create_directories(folder / "with-pipewire");
    support::writeFile(folder / "with-pipewire/pipewire-0", "");
    fs::create_directories(folder / "empty");
    support::writeFile(folder / "one-card",
                       " 0 [PCH            ]: HDA-Intel - HDA Intel PCH\n"
                       "                      HDA Intel PCH at 0xf7f10000 irq 32\n");
    // This list states that there are no cards, so it must count as no output. A path that does
    // not exist means no list at all.
    support::writeFile(folder / "no-cards", "--- no soundcards ---\n");

    struct Case {
        const char* name;
        QString serverAddress;
        QString runtimeFolder;
        QString cardList;
        bool expected;
    };
    const QString missing = pathOf(folder / "missing");
    const Case cases[] = {
        {"a server address", QStringLiteral("tcp:localhost"), QString(), missing, true},
        {"a PulseAudio socket", QString(), pathOf(folder / "with-pulse"), missing, true},
        {"a PipeWire socket", QString(), pathOf(folder / "with-pipewire"), missing, true},
        {"a card", QString(), pathOf(folder / "empty"), pathOf(folder / "one-card"), true},
        {"a list without cards", QString(), pathOf(folder / "empty"), pathOf(folder / "no-cards"), false},
        {"no list and no server", QString(), pathOf(folder / "empty"), missing, false},
        {"no runtime folder", QString(), QString(), missing, false},
    };
    for (const Case& c : cases) {
        platform::AudioOutputPlaces places;
        places.serverAddress = c.serverAddress;
        places.runtimeFolder = c.runtimeFolder;
        places.cardList = c.cardList;
        EXPECT_EQ(platform::hasAudioOutput(places), c.expected) << c.name;
    }
}

TEST_F(SoundPlayerTest, WithoutAnAudioOutputSoundsAreSkippedSilentlyAndTheMachineIsAskedOnce) {
    int asked = 0;
    // The probe answers false and counts its calls. Three plays must ask it only once, so the
    // answer is kept.
    platform::CanberraSoundPlayer player([&asked] {
        ++asked;
        return false;
    });
    // Captures stderr, so any message printed while skipping a sound fails the test.
    testing::internal::CaptureStderr();
    for (int i = 0; i < 3; ++i) {
        player.play(QStringLiteral("Frog"));
    }
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(printed, "");
}

// Whatever this machine has, playing prints nothing: a machine without an
// audio device used to get several lines from the sound libraries per sound.
TEST_F(SoundPlayerTest, PlayingOnThisMachinePrintsNothing) {
    // The default-constructed player probes the real machine. Whatever the answer, two plays must
    // print nothing.
    platform::CanberraSoundPlayer player;
    testing::internal::CaptureStderr();
    player.play(QStringLiteral("Frog"));
    player.play(QStringLiteral("Frog"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
