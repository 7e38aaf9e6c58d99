#pragma once

namespace ruderizor::testing_support {

// Crash children need the real signals: a sanitizer installs its own fatal
// signal handlers and reports instead, and a tracer sees signals first.
bool underSanitizer();
bool underTracer();

// For a child about to crash: no core file.
void disableCoreFiles();

}  // namespace ruderizor::testing_support
