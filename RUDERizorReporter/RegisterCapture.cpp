/*
 * Names the processor the program was built for and captures the calling thread's registers. On
 * x86-64 an assembly routine stores the general registers on its own stack in the kernel's
 * signal-frame order and passes that block, the callback and its context to a C++ finisher. The
 * finisher turns the block into a thread state and runs the callback, whose result passes back
 * unchanged. Elsewhere the entry point answers RUDERIZOR_ENOTSUP, and the support check accepts
 * only "x86_64" to match.
 */
#include "RUDERizorReporter/RegisterCapture.h"

#include <cstring>

namespace ruderizor {

// Chosen at compile time from predefined macros; PowerPC counts only when 64-bit and
// little-endian, RISC-V only when its register width is 64.
const char* ruderizor_build_processor() {
#if defined(__x86_64__)
    return "x86_64";
#elif defined(__aarch64__)
    return "aarch64";
#elif defined(__i386__)
    return "i686";
#elif defined(__riscv) && __riscv_xlen == 64
    return "riscv64";
#elif defined(__powerpc64__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    return "ppc64le";
#elif defined(__s390x__)
    return "s390x";
#else
    return "unknown";
#endif
}

bool ruderizor_capture_supports_processor(std::string_view processor) {
    return processor == "x86_64";
}

#if defined(__x86_64__)

// Called by the assembly below with the general registers it stored, in the
// order of the kernel's signal frame (REG_R8 … REG_CR2).
extern "C" int ruderizor_capture_thread_state_finish(const greg_t* gregs, ruderizor_capture_callback callback,
                                                     void* context) {
    // Zeroing first leaves every field beyond the general registers zero, so the state built from
    // it carries nothing left over on the stack.
    mcontext_t mcontext;
    memset(&mcontext, 0, sizeof(mcontext));
    // Copies NGREG words, all of which the assembly fills; the last four slots are stored as zero,
    // since a direct call has no error code, trap number, old mask or fault address.
    memcpy(mcontext.gregs, gregs, sizeof(greg_t) * NGREG);
    ruderizor_async_thread_state state;
    ruderizor_async_thread_state_init_from_mcontext(&state, &mcontext);
    return callback(&state, context);
}

// The register block is 23 words (NGREG) plus one for alignment; offsets are
// REG_x * 8. On entry %rsp points at the return address.
asm(R"(
    .text
    .globl ruderizor_capture_thread_state
    .type ruderizor_capture_thread_state, @function
ruderizor_capture_thread_state:
    .cfi_startproc
    subq $200, %rsp
    .cfi_adjust_cfa_offset 200
    movq %r8, 0(%rsp)
    movq %r9, 8(%rsp)
    movq %r10, 16(%rsp)
    movq %r11, 24(%rsp)
    movq %r12, 32(%rsp)
    movq %r13, 40(%rsp)
    movq %r14, 48(%rsp)
    movq %r15, 56(%rsp)
    movq %rdi, 64(%rsp)
    movq %rsi, 72(%rsp)
    movq %rbp, 80(%rsp)
    movq %rbx, 88(%rsp)
    movq %rdx, 96(%rsp)
    movq %rax, 104(%rsp)
    movq %rcx, 112(%rsp)
    leaq 208(%rsp), %rax
    movq %rax, 120(%rsp)
    movq 200(%rsp), %rax
    movq %rax, 128(%rsp)
    pushfq
    .cfi_adjust_cfa_offset 8
    popq %rax
    .cfi_adjust_cfa_offset -8
    movq %rax, 136(%rsp)
    xorl %eax, %eax
    movw %cs, %ax
    movq %rax, 144(%rsp)
    movq $0, 152(%rsp)
    movq $0, 160(%rsp)
    movq $0, 168(%rsp)
    movq $0, 176(%rsp)
    movq %rsi, %rdx
    movq %rdi, %rsi
    movq %rsp, %rdi
    call ruderizor_capture_thread_state_finish@PLT
    addq $200, %rsp
    .cfi_adjust_cfa_offset -200
    ret
    .cfi_endproc
    .size ruderizor_capture_thread_state, .-ruderizor_capture_thread_state
)");

#else

extern "C" int ruderizor_capture_thread_state(ruderizor_capture_callback, void*) {
    // The callback is never run here, so nothing it would have done happens.
    return RUDERIZOR_ENOTSUP;
}

#endif

}  // namespace ruderizor
