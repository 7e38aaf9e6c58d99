/*
 * Turns signal numbers and si_code values into their <signal.h> names by a linear search over
 * constant tables. kSignalNames holds the signal names. kCodeNames pairs each signal with its own
 * codes, and kSenderNames holds sender codes that match whatever the signal. A code lookup tries
 * the per-signal table before the sender table. Both functions answer null when no row matches.
 */
#include "RUDERizorReporter/SignalNames.h"

#include <csignal>

namespace ruderizor {
namespace {

// One row of kSignalNames: a signal number and the name of its constant as a static string.
struct SignalName {
    int signal;
    const char* name;
};

constexpr SignalName kSignalNames[] = {
    {SIGHUP, "SIGHUP"},   {SIGINT, "SIGINT"},       {SIGQUIT, "SIGQUIT"}, {SIGILL, "SIGILL"},
    {SIGTRAP, "SIGTRAP"}, {SIGABRT, "SIGABRT"},     {SIGBUS, "SIGBUS"},   {SIGFPE, "SIGFPE"},
    {SIGKILL, "SIGKILL"}, {SIGUSR1, "SIGUSR1"},     {SIGSEGV, "SIGSEGV"}, {SIGUSR2, "SIGUSR2"},
    {SIGPIPE, "SIGPIPE"}, {SIGALRM, "SIGALRM"},     {SIGTERM, "SIGTERM"}, {SIGSTKFLT, "SIGSTKFLT"},
    {SIGCHLD, "SIGCHLD"}, {SIGCONT, "SIGCONT"},     {SIGSTOP, "SIGSTOP"}, {SIGTSTP, "SIGTSTP"},
    {SIGTTIN, "SIGTTIN"}, {SIGTTOU, "SIGTTOU"},     {SIGURG, "SIGURG"},   {SIGXCPU, "SIGXCPU"},
    {SIGXFSZ, "SIGXFSZ"}, {SIGVTALRM, "SIGVTALRM"}, {SIGPROF, "SIGPROF"}, {SIGWINCH, "SIGWINCH"},
    {SIGIO, "SIGIO"},     {SIGPWR, "SIGPWR"},       {SIGSYS, "SIGSYS"},
};

// One row of the code tables. In kSenderNames the signal field is 0 and is never compared.
struct CodeName {
    int signal;
    int code;
    const char* name;
};

constexpr CodeName kCodeNames[] = {
    {SIGILL, ILL_ILLOPC, "ILL_ILLOPC"},       {SIGILL, ILL_ILLOPN, "ILL_ILLOPN"},
    {SIGILL, ILL_ILLADR, "ILL_ILLADR"},       {SIGILL, ILL_ILLTRP, "ILL_ILLTRP"},
    {SIGILL, ILL_PRVOPC, "ILL_PRVOPC"},       {SIGILL, ILL_PRVREG, "ILL_PRVREG"},
    {SIGILL, ILL_COPROC, "ILL_COPROC"},       {SIGILL, ILL_BADSTK, "ILL_BADSTK"},
    {SIGFPE, FPE_INTDIV, "FPE_INTDIV"},       {SIGFPE, FPE_INTOVF, "FPE_INTOVF"},
    {SIGFPE, FPE_FLTDIV, "FPE_FLTDIV"},       {SIGFPE, FPE_FLTOVF, "FPE_FLTOVF"},
    {SIGFPE, FPE_FLTUND, "FPE_FLTUND"},       {SIGFPE, FPE_FLTRES, "FPE_FLTRES"},
    {SIGFPE, FPE_FLTINV, "FPE_FLTINV"},       {SIGFPE, FPE_FLTSUB, "FPE_FLTSUB"},
    {SIGSEGV, SEGV_MAPERR, "SEGV_MAPERR"},    {SIGSEGV, SEGV_ACCERR, "SEGV_ACCERR"},
    {SIGSEGV, SEGV_BNDERR, "SEGV_BNDERR"},    {SIGSEGV, SEGV_PKUERR, "SEGV_PKUERR"},
    {SIGBUS, BUS_ADRALN, "BUS_ADRALN"},       {SIGBUS, BUS_ADRERR, "BUS_ADRERR"},
    {SIGBUS, BUS_OBJERR, "BUS_OBJERR"},       {SIGBUS, BUS_MCEERR_AR, "BUS_MCEERR_AR"},
    {SIGBUS, BUS_MCEERR_AO, "BUS_MCEERR_AO"}, {SIGTRAP, TRAP_BRKPT, "TRAP_BRKPT"},
    {SIGTRAP, TRAP_TRACE, "TRAP_TRACE"},      {SIGTRAP, TRAP_BRANCH, "TRAP_BRANCH"},
    {SIGTRAP, TRAP_HWBKPT, "TRAP_HWBKPT"},
};

// Who sent a signal, for any signal. These values (0, 0x80 and negative
// numbers) never collide with the kernel's own codes above (1 to 8).
constexpr CodeName kSenderNames[] = {
    {0, SI_USER, "SI_USER"},   {0, SI_KERNEL, "SI_KERNEL"}, {0, SI_QUEUE, "SI_QUEUE"},
    {0, SI_TIMER, "SI_TIMER"}, {0, SI_MESGQ, "SI_MESGQ"},   {0, SI_ASYNCIO, "SI_ASYNCIO"},
    {0, SI_SIGIO, "SI_SIGIO"}, {0, SI_TKILL, "SI_TKILL"},
};

}  // namespace

// Answers the name of the first row whose number equals signal. For example, SIGBUS answers
// "SIGBUS", while a number outside the table, such as 0, answers null.
const char* ruderizor_signal_name(int signal) {
    for (const SignalName& row : kSignalNames) {
        if (row.signal == signal) {
            return row.name;
        }
    }
    return nullptr;
}

// Codes repeat across signals, so the first loop matches both fields. A SIGSEGV with the value
// that ILL_ILLOPC also uses answers "SEGV_MAPERR", not the SIGILL row.
const char* ruderizor_signal_code_name(int signal, int code) {
    for (const CodeName& row : kCodeNames) {
        if (row.signal == signal && row.code == code) {
            return row.name;
        }
    }
    // Sender codes are matched on the code alone, so SI_USER is found for any signal, including
    // one absent from kSignalNames.
    for (const CodeName& row : kSenderNames) {
        if (row.code == code) {
            return row.name;
        }
    }
    return nullptr;
}

}  // namespace ruderizor
