/*
 * Exports the engine's two functions as the table that SpeechEngine.cpp looks up by
 * kSpeechEngineSymbol.
 */
#include "Platform/Speech/Engine/SpeechEngineParts.h"
#include "Platform/Speech/SpeechEngine.h"

extern "C" __attribute__((visibility("default"))) const platform::SpeechEngine scrivloom_speech_engine{
    &platform::speechengine::decodeSpeechAudio, &platform::speechengine::recognizeSpeech};
