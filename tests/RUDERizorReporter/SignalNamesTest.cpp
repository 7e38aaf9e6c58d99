/*
 * Checks the two lookup tables: ruderizor_signal_name for Linux signal numbers, and
 * ruderizor_signal_code_name for si_code values. Positive codes are looked up per signal, while
 * sender codes such as SI_USER or SI_TKILL name the same way for any signal. Each lookup returns
 * null when it has no name, and the tests check that too.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "RUDERizorReporter/SignalNames.h"

namespace {

using namespace ruderizor;

// Turns null into "(none)", so a missing name shows up in the failure message instead of a null
// pointer being compared with a std::string.
std::string orNone(const char* name) {
    return name != nullptr ? name : "(none)";
}

TEST(SignalNames, LinuxNumbersGiveTheirNames) {
    struct Row {
        int signal;
        const char* name;
    };
    const Row rows[] = {
        {1, "SIGHUP"},     {2, "SIGINT"},   {3, "SIGQUIT"},   {4, "SIGILL"},   {5, "SIGTRAP"},
        {6, "SIGABRT"},    {7, "SIGBUS"},   {8, "SIGFPE"},    {9, "SIGKILL"},  {10, "SIGUSR1"},
        {11, "SIGSEGV"},   {12, "SIGUSR2"}, {13, "SIGPIPE"},  {14, "SIGALRM"}, {15, "SIGTERM"},
        {16, "SIGSTKFLT"}, {17, "SIGCHLD"}, {18, "SIGCONT"},  {19, "SIGSTOP"}, {20, "SIGTSTP"},
        {21, "SIGTTIN"},   {22, "SIGTTOU"}, {23, "SIGURG"},   {24, "SIGXCPU"}, {25, "SIGXFSZ"},
        {26, "SIGVTALRM"}, {27, "SIGPROF"}, {28, "SIGWINCH"}, {29, "SIGIO"},   {30, "SIGPWR"},
        {31, "SIGSYS"},
    };
    for (const Row& row : rows) {
        // The signal number is streamed with the failure, so a wrong row is easy to find.
        EXPECT_EQ(orNone(ruderizor_signal_name(row.signal)), row.name) << row.signal;
    }
    // Only 1 through 31 have names. Zero, a negative number, 77, and 32 and 64, which lie in
    // Linux's real-time range, all give null.
    for (int unnamed : {0, 32, 64, 77, -1}) {
        EXPECT_EQ(ruderizor_signal_name(unnamed), nullptr) << unnamed;
    }
}

// The kernel's positive codes depend on the signal, e.g. SIGSEGV code 1 is SEGV_MAPERR but SIGBUS
// code 1 is BUS_ADRALN. Zero, 0x80 and the negative codes name the sender whatever the signal.
TEST(SignalNames, CodesOfTheKernelThenOfTheSender) {
    struct Row {
        int signal;
        int code;
        const char* name;
    };
    const Row rows[] = {
        {SIGSEGV, 1, "SEGV_MAPERR"},
        {SIGSEGV, 2, "SEGV_ACCERR"},
        {SIGSEGV, 3, "SEGV_BNDERR"},
        {SIGSEGV, 4, "SEGV_PKUERR"},
        {SIGBUS, 1, "BUS_ADRALN"},
        {SIGBUS, 2, "BUS_ADRERR"},
        {SIGBUS, 3, "BUS_OBJERR"},
        {SIGBUS, 4, "BUS_MCEERR_AR"},
        {SIGBUS, 5, "BUS_MCEERR_AO"},
        {SIGFPE, 1, "FPE_INTDIV"},
        {SIGFPE, 2, "FPE_INTOVF"},
        {SIGFPE, 3, "FPE_FLTDIV"},
        {SIGFPE, 8, "FPE_FLTSUB"},
        {SIGILL, 1, "ILL_ILLOPC"},
        {SIGILL, 2, "ILL_ILLOPN"},
        {SIGILL, 4, "ILL_ILLTRP"},
        {SIGILL, 8, "ILL_BADSTK"},
        {SIGTRAP, 1, "TRAP_BRKPT"},
        {SIGTRAP, 2, "TRAP_TRACE"},
        {SIGTRAP, 3, "TRAP_BRANCH"},
        {SIGTRAP, 4, "TRAP_HWBKPT"},
        // Sender codes, for any signal: kill() is SI_USER, raise() and abort() SI_TKILL.
        {SIGABRT, 0, "SI_USER"},
        {SIGABRT, -6, "SI_TKILL"},
        {SIGTRAP, 0, "SI_USER"},
        {SIGSEGV, 0x80, "SI_KERNEL"},
        {SIGUSR1, -1, "SI_QUEUE"},
        {SIGALRM, -2, "SI_TIMER"},
        {SIGIO, -3, "SI_MESGQ"},
        {SIGIO, -4, "SI_ASYNCIO"},
        {SIGIO, -5, "SI_SIGIO"},
        {SIGTERM, -6, "SI_TKILL"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(orNone(ruderizor_signal_code_name(row.signal, row.code)), row.name)
            << row.signal << "/" << row.code;
    }
    // Unknown codes give null in each way they can be unknown: SIGSEGV code 9 is past that
    // signal's table, and SIGABRT code 1 shows that positive codes are only named for the signals
    // listed above.
    EXPECT_EQ(ruderizor_signal_code_name(SIGSEGV, 9), nullptr);
    EXPECT_EQ(ruderizor_signal_code_name(SIGABRT, 1), nullptr);
    // An unknown signal has no table, and -7 lies below the lowest sender code listed (-6).
    EXPECT_EQ(ruderizor_signal_code_name(77, 9), nullptr);
    EXPECT_EQ(ruderizor_signal_code_name(SIGSEGV, -7), nullptr);
}

}  // namespace
