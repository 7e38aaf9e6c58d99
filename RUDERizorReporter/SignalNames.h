#pragma once

namespace ruderizor {

// Names of signals and of their si_code values, as the report records them.
// Both search constant tables: async-signal-safe, no allocation, no lock.
// A number without a row answers null; the writer then records "#<number>".

// "SIGSEGV" for SIGSEGV, by the numbers of <signal.h>.
const char* ruderizor_signal_name(int signal);

// The name of `code` for `signal`: first the codes the kernel defines for
// that signal ("SEGV_MAPERR"), then the sender codes any signal can carry
// ("SI_USER" for kill(), "SI_TKILL" for raise() and abort()).
const char* ruderizor_signal_code_name(int signal, int code);

}  // namespace ruderizor
