/*
 * Builds the engines for editors: one shared image recognizer, and a factory that makes a speech
 * transcriber for each audio path.
 */
#include "Application/Integrations/InstalledEngines.h"

#include "Application/Integrations/ImageTextRecognizer.h"
#include "Application/Integrations/SpeechTranscriber.h"

namespace scrivloom {

RecognitionEngines installedRecognitionEngines() {
    return {std::make_shared<ImageTextRecognizer>(), [](const QString& path) -> std::shared_ptr<Transcriber> {
                return SpeechTranscriber::make(path);
            }};
}

}  // namespace scrivloom
