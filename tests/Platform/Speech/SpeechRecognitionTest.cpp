/*
 * Exercises the speech path from file to words. Audio files are decoded into mono samples, then
 * passed with a language tag and an optional JSGF grammar to recognizeSpeech. Its three callbacks
 * are collected into a Heard record for the checks. support::speak writes the spoken clips into a
 * per-test temporary folder, where the fixture also writes a small command grammar. The tests
 * cover mixing and resampling, unreadable files, exact grammar matches with word times, splitting
 * at pauses, free transcription, failure and cancellation, and how installed models are listed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>

#include "Platform/Speech/AudioDecoding.h"
#include "Platform/Speech/SpeechRecognition.h"
#include "tests/support/SpokenAudio.h"
#include "tests/support/TempDir.h"

namespace {

using platform::SpokenWord;

std::vector<std::int16_t> decoded(const std::filesystem::path& path) {
    // The flag is false and nothing sets it during the decode.
    const std::atomic<bool> running{false};
    const platform::DecodedAudio audio = platform::decodeSpeechAudio(path.string(), running);
    // EXPECT rather than ASSERT, so a failed decode still returns its samples and the calling test
    // goes on to its own checks.
    EXPECT_TRUE(audio.succeeded) << audio.error;
    return audio.samples;
}

std::vector<std::string> texts(const std::vector<SpokenWord>& words) {
    std::vector<std::string> result;
    for (const SpokenWord& word : words) {
        result.push_back(word.text);
    }
    return result;
}

// detections counts calls of the first callback, hypotheses keeps each partial text, and
// utterances keeps each finished word list in the order it arrived.
struct Heard {
    platform::SpeechRecognitionResult result;
    int detections = 0;
    std::vector<std::string> hypotheses;
    std::vector<std::vector<SpokenWord>> utterances;
};

Heard recognize(const std::vector<std::int16_t>& samples, const platform::SpeechRecognitionOptions& options,
                bool cancelAtOnce = false) {
    Heard heard;
    // With cancelAtOnce the flag is already true before recognition starts, which the stop case
    // relies on.
    const std::atomic<bool> cancelled{cancelAtOnce};
    // The callbacks capture heard by reference, so they are only usable while recognizeSpeech runs
    // inside this function.
    const platform::SpeechRecognitionEvents events{
        [&] { ++heard.detections; }, [&](const std::string& text) { heard.hypotheses.push_back(text); },
        [&](const std::vector<SpokenWord>& words) { heard.utterances.push_back(words); }};
    heard.result = platform::recognizeSpeech(samples, options, events, cancelled);
    return heard;
}

class SpeechTest : public testing::Test {
protected:
    void SetUp() override {
        // Every test here needs the en-US model, so a missing one fails at setup instead of as a
        // wrong transcript.
        ASSERT_TRUE(platform::isSpeechLanguageInstalled("en-US")) << "pocketsphinx-en-us is needed";
        const std::string grammar =
            "#JSGF V1.0;\ngrammar commands;\n"
            "public <command> = (open | close) the (door | window | box);\n";
        std::ofstream(folder / "commands.gram") << grammar;
    }

    // A fresh temporary folder per test, so grammar and audio files never carry over between
    // tests.
    support::TempDir folder;
};

TEST_F(SpeechTest, DecodingMixesAndResamplesToOneChannelAtSixteenKilohertz) {
    // One second of a stereo 44.1 kHz tone, left and right in opposite phase
    // except for a constant offset, so the mix is that offset.
    std::vector<std::int16_t> stereo;
    for (int i = 0; i < 44100; ++i) {
        // A 440 Hz sine of amplitude 8000 at 44100 samples a second; with the offset of 1000 each
        // channel stays within the int16 range.
        const auto wave = static_cast<std::int16_t>(8000 * std::sin(i * 2 * M_PI * 440 / 44100));
        stereo.push_back(static_cast<std::int16_t>(1000 + wave));
        // Left is 1000 + wave and right is 1000 − wave, so their average is 1000 at every instant.
        stereo.push_back(static_cast<std::int16_t>(1000 - wave));
    }
    support::writeWav(folder / "tone.wav", stereo, 44100, 2);
    const std::vector<std::int16_t> mono = decoded(folder / "tone.wav");
    // 44100 stereo frames make one second, which at sixteen kilohertz is about 16000 mono samples;
    // 16 is a 0.1% tolerance.
    EXPECT_NEAR(double(mono.size()), 16000.0, 16.0);
    ASSERT_GT(mono.size(), 1000u);
    // The first and last 500 samples are left out, and every 97th sample in between must sit
    // within 40 of the 1000 offset.
    for (std::size_t i = 500; i < mono.size() - 500; i += 97) {
        EXPECT_NEAR(mono[i], 1000, 40) << i;
    }
}

TEST_F(SpeechTest, FilesThatHoldNoReadableAudioFailWithAReason) {
    support::writeFile(folder / "empty.wav", "");
    support::writeFile(folder / "text.mp3", "this is not audio at all, only words in a file\n");
    // Deterministic bytes from a fixed formula, each below 251, that form no known audio format.
    std::string noise(4096, '\0');
    for (std::size_t i = 0; i < noise.size(); ++i) {
        noise[i] = static_cast<char>((i * 7919 + 13) % 251);
    }
    support::writeFile(folder / "noise.ogg", noise);
    support::writeFile(folder / "cut.wav", "RIFF\x24\x00\x00\x00WAVEfmt ");
    // A well-formed WAV with zero samples still counts as a failure: no audio to read.
    support::writeWav(folder / "silent.wav", {}, 16000, 1);
    // Each of the six inputs, including a path never written, must fail with a non-empty reason
    // and no samples.
    for (const char* name : {"empty.wav", "text.mp3", "noise.ogg", "cut.wav", "silent.wav", "missing.wav"}) {
        const std::atomic<bool> running{false};
        const platform::DecodedAudio audio = platform::decodeSpeechAudio((folder / name).string(), running);
        EXPECT_FALSE(audio.succeeded) << name;
        EXPECT_FALSE(audio.error.empty()) << name;
        EXPECT_TRUE(audio.samples.empty()) << name;
    }
}

TEST_F(SpeechTest, AGrammarHearsTheSpokenWordsExactlyInOrderWithTheirTimes) {
    ASSERT_TRUE(support::speak(QStringLiteral("open the window"), folder / "spoken.wav"));
    const std::vector<std::int16_t> samples = decoded(folder / "spoken.wav");
    const double seconds = double(samples.size()) / platform::kSpeechSampleRate;

    const Heard heard = recognize(samples, {"en-US", folder / "commands.gram"});
    ASSERT_TRUE(heard.result.succeeded) << heard.result.error;
    EXPECT_EQ(heard.detections, 1);
    ASSERT_EQ(heard.utterances.size(), 1u);
    const std::vector<SpokenWord>& words = heard.utterances[0];
    EXPECT_EQ(texts(words), (std::vector<std::string>{"open", "the", "window"}));
    for (std::size_t i = 0; i < words.size(); ++i) {
        EXPECT_GT(words[i].duration, 0) << i;
        // Each word must end by the end of the audio, with 10 ms of slack.
        EXPECT_LE(words[i].timestamp + words[i].duration, seconds + 0.01) << i;
        if (i > 0) {
            // Consecutive words may overlap by at most 11 ms, so the times run in order.
            EXPECT_GE(words[i].timestamp, words[i - 1].timestamp + words[i - 1].duration - 0.011) << i;
        }
    }
}

TEST_F(SpeechTest, APauseSplitsTheSpeechIntoUtterancesTimedFromTheStart) {
    ASSERT_TRUE(support::speak(QStringLiteral("close the door"), folder / "first.wav"));
    ASSERT_TRUE(support::speak(QStringLiteral("open the box"), folder / "second.wav"));
    const std::vector<std::int16_t> first = decoded(folder / "first.wav");
    const std::vector<std::int16_t> second = decoded(folder / "second.wav");
    // Appends the given number of whole seconds of zero samples.
    const auto silence = [](std::vector<std::int16_t>& samples, int seconds) {
        samples.resize(samples.size() + std::size_t(seconds) * platform::kSpeechSampleRate, 0);
    };
    // Current length in seconds, which is where the next appended clip starts.
    const auto now = [](const std::vector<std::int16_t>& samples) {
        return double(samples.size()) / platform::kSpeechSampleRate;
    };
    struct Case {
        int silenceBefore;
        int pauseBetween;
    };
    // One case with no lead-in and a short pause, one with 5 s before and a 10 s pause, so times
    // must count from the buffer's start, silence included.
    for (const Case& c : {Case{0, 2}, Case{5, 10}}) {
        SCOPED_TRACE(testing::Message()
                     << c.silenceBefore << " s before, " << c.pauseBetween << " s between");
        std::vector<std::int16_t> samples;
        silence(samples, c.silenceBefore);
        const double firstStarts = now(samples);
        samples.insert(samples.end(), first.begin(), first.end());
        silence(samples, c.pauseBetween);
        const double secondStarts = now(samples);
        samples.insert(samples.end(), second.begin(), second.end());
        const double seconds = now(samples);

        const Heard heard = recognize(samples, {"en-US", folder / "commands.gram"});
        ASSERT_TRUE(heard.result.succeeded) << heard.result.error;
        ASSERT_EQ(heard.utterances.size(), 2u);
        EXPECT_EQ(texts(heard.utterances[0]), (std::vector<std::string>{"close", "the", "door"}));
        EXPECT_EQ(texts(heard.utterances[1]), (std::vector<std::string>{"open", "the", "box"}));
        // The first word of each utterance must fall within half a second of where its clip was
        // placed.
        EXPECT_NEAR(heard.utterances[0].front().timestamp, firstStarts, 0.5);
        EXPECT_NEAR(heard.utterances[1].front().timestamp, secondStarts, 0.5);
        for (const auto& utterance : heard.utterances) {
            for (const SpokenWord& word : utterance) {
                EXPECT_LE(word.timestamp + word.duration, seconds) << word.text;
            }
        }
    }
}

TEST_F(SpeechTest, TheGeneralModelTranscribesFreeSpeechWithGrowingHypotheses) {
    ASSERT_TRUE(
        support::speak(QStringLiteral("The weather today is sunny and warm. We will walk to the park."),
                       folder / "free.wav"));
    // std::nullopt means no grammar, so the general language model transcribes.
    const Heard heard = recognize(decoded(folder / "free.wav"), {"en-US", std::nullopt});
    ASSERT_TRUE(heard.result.succeeded) << heard.result.error;
    ASSERT_FALSE(heard.utterances.empty());
    EXPECT_FALSE(heard.hypotheses.empty());
    double previous = -1;
    std::size_t words = 0;
    for (const auto& utterance : heard.utterances) {
        for (const SpokenWord& word : utterance) {
            EXPECT_FALSE(word.text.empty());
            // No word may carry filler or marker brackets such as <, [ or (.
            EXPECT_EQ(word.text.find_first_of("<[("), std::string::npos) << word.text;
            // Timestamps rise strictly across all utterances, not only within one.
            EXPECT_GT(word.timestamp, previous);
            previous = word.timestamp;
            ++words;
        }
    }
    EXPECT_GE(words, 6u) << "most of the thirteen words are heard";
}

TEST_F(SpeechTest, AMissingLanguageABadGrammarAndAStopEndWithoutResults) {
    const std::vector<std::int16_t> silence(platform::kSpeechSampleRate, 0);
    const Heard missing = recognize(silence, {"xx-NOPE", std::nullopt});
    EXPECT_FALSE(missing.result.succeeded);
    EXPECT_EQ(missing.result.error, "Speech recognition for \"xx-NOPE\" is not installed.");
    // A tag shaped like a relative path is not reported as installed.
    EXPECT_FALSE(platform::isSpeechLanguageInstalled("../en-us"));

    support::writeFile(folder / "broken.gram", "public <x> = (;");
    const Heard broken = recognize(silence, {"en-US", folder / "broken.gram"});
    EXPECT_FALSE(broken.result.succeeded);
    EXPECT_FALSE(broken.result.error.empty());

    // Stopped before it began: not a success, flagged as cancelled, and nothing heard.
    const Heard stopped = recognize(silence, {"en-US", folder / "commands.gram"}, true);
    EXPECT_FALSE(stopped.result.succeeded);
    EXPECT_TRUE(stopped.result.cancelled);
    EXPECT_TRUE(stopped.utterances.empty());

    // One second of zeros is a success with no detection and no utterance, so silence is not an
    // error.
    const Heard quiet = recognize(silence, {"en-US", folder / "commands.gram"});
    EXPECT_TRUE(quiet.result.succeeded);
    EXPECT_EQ(quiet.detections, 0);
    EXPECT_TRUE(quiet.utterances.empty());
}

}  // namespace

TEST(SpeechLanguages, OnlyFoldersHoldingAWholeModelAreListedByTheirTags) {
    support::TempDir models;
    // Builds a model folder named by its tag with a nested folder of the same name and an lm.bin
    // file, plus a dictionary only when asked.
    const auto model = [&](const std::string& tag, bool withDictionary) {
        std::filesystem::create_directories(models.path() / tag / tag);
        support::writeFile(models.path() / tag / (tag + ".lm.bin"), "lm");
        if (withDictionary) {
            support::writeFile(models.path() / tag / ("cmudict-" + tag + ".dict"), "dict");
        }
    };
    model("fr-fr", true);
    model("en-us", true);
    // de-de lacks its dictionary and README is a plain file, so neither may be listed.
    model("de-de", false);
    support::writeFile(models.path() / "README", "not a model");
    const char* earlier = std::getenv("SCRIVLOOM_SPEECH_MODELS");
    // The value is copied because setenv may invalidate the pointer getenv returned.
    const std::string kept = earlier != nullptr ? earlier : "";
    setenv("SCRIVLOOM_SPEECH_MODELS", models.path().c_str(), 1);
    const std::vector<std::string> listed = platform::installedSpeechLanguages();
    setenv("SCRIVLOOM_SPEECH_MODELS", (models.path() / "missing").c_str(), 1);
    // A models folder that does not exist gives an empty list rather than an error.
    const std::vector<std::string> none = platform::installedSpeechLanguages();
    // The earlier variable is restored, or removed if it was unset, so later tests see the
    // environment unchanged.
    if (earlier != nullptr) {
        setenv("SCRIVLOOM_SPEECH_MODELS", kept.c_str(), 1);
    } else {
        unsetenv("SCRIVLOOM_SPEECH_MODELS");
    }
    // Tags come back sorted with the region upper-cased, so en-us and fr-fr appear as en-US and
    // fr-FR.
    EXPECT_EQ(listed, (std::vector<std::string>{"en-US", "fr-FR"}));
    EXPECT_TRUE(none.empty());
}
