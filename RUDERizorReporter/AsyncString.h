#pragma once

#include <cstddef>

namespace ruderizor {

// String and memory routines for crash-time code, which may not call into the
// C library's versions (they may be instrumented, or lazily bound by the
// loader). All are async-signal-safe.

// Compares byte by byte as unsigned values until a difference or the end of
// `a`; answers the difference of the first differing bytes (0 when equal).
int ruderizor_async_strcmp(const char* a, const char* b);

// The same, stopping after `length` bytes.
int ruderizor_async_strncmp(const char* a, const char* b, size_t length);

void* ruderizor_async_memcpy(void* dest, const void* source, size_t length);

// Does nothing for a length of 0.
void* ruderizor_async_memset(void* dest, unsigned char value, size_t length);

// The length of the longest prefix of `bytes` that is whole UTF-8 characters,
// stopping at a NUL byte. A leading byte-order mark (EF BB BF) is skipped and
// counts in the result. Overlong forms are not checked: the result is only
// meant to keep a cut string from ending inside a character.
size_t ruderizor_async_utf8_valid_length(const unsigned char* bytes, size_t length);

}  // namespace ruderizor
