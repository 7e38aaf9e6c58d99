/*
 * Defines the recognition logging category, whose debug and info messages stay off unless enabled.
 */
#include "Application/Integrations/RecognitionLog.h"

namespace scrivloom {

Q_LOGGING_CATEGORY(lcRecognition, "scrivloom.recognition", QtWarningMsg)

}  // namespace scrivloom
