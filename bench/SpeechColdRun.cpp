// One cold run of speech transcription the way the application transcribes a
// dropped file: decode it to 16 kHz mono, recognise it with the en-US model,
// print the transcript. On standard error: the audio's length, the wall time
// and their ratio (the real-time factor; below 1 is faster than the speech).
#include <chrono>
#include <cstdio>
#include <string>

#include "Platform/Speech/AudioDecoding.h"
#include "Platform/Speech/SpeechRecognition.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: speech_cold_run AUDIO\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    const std::atomic<bool> running{false};
    const platform::DecodedAudio audio = platform::decodeSpeechAudio(argv[1], running);
    if (!audio.succeeded) {
        std::fprintf(stderr, "%s\n", audio.error.c_str());
        return 1;
    }
    std::string transcript;
    platform::SpeechRecognitionEvents events;
    events.didFinishUtterance = [&transcript](const std::vector<platform::SpokenWord>& words) {
        for (const platform::SpokenWord& word : words) {
            transcript += (transcript.empty() ? "" : " ") + word.text;
        }
    };
    const platform::SpeechRecognitionResult result =
        platform::recognizeSpeech(audio.samples, {"en-US", std::nullopt}, events, running);
    if (!result.succeeded) {
        std::fprintf(stderr, "%s\n", result.error.c_str());
        return 1;
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double seconds = double(audio.samples.size()) / platform::kSpeechSampleRate;
    std::printf("%s\n", transcript.c_str());
    std::fprintf(stderr, "audio %.1f s  wall %.2f s  real-time factor %.3f\n", seconds, wall, wall / seconds);
    return 0;
}
