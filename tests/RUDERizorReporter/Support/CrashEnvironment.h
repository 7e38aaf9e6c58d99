#pragma once

namespace ruderizor::testing_support {

// Crash children need the real signals: a sanitizer installs its own fatal
// signal handlers and reports instead, and a tracer sees signals first.
bool underSanitizer();
bool underTracer();

// How many frames a backtrace taken here starts with that are not the
// caller's: a sanitizer's interceptor of backtrace reports itself first.
int backtraceFramesAhead();

// For a child about to crash: no core file.
void disableCoreFiles();

}  // namespace ruderizor::testing_support
