// A library for the symbol lookup tests: an exported function that names no
// size (as hand-written assembly often does), an exported function, and a
// local one, which has no dynamic symbol of its own.

#if defined(__x86_64__)
asm(".text\n"
    ".globl ruderizor_sample_unsized\n"
    ".type ruderizor_sample_unsized, @function\n"
    "ruderizor_sample_unsized:\n"
    "    ret\n");
#endif

extern "C" __attribute__((noinline, visibility("default"))) int ruderizor_sample_exported(int value) {
    return value * 3 + 1;
}

namespace {

// Reached only through its address, so it is never inlined away.
__attribute__((noinline, used)) int sampleLocal(int value) {
    return value * 5 + 2;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void* ruderizor_sample_local_address() {
    return reinterpret_cast<void*>(&sampleLocal);
}
