/*
 * Byte-wise compare, copy, fill and UTF-8 prefix routines, written as plain loops with no library
 * calls. Each works only within the lengths or NUL terminators it is given.
 */
#include "RUDERizorReporter/AsyncString.h"

namespace ruderizor {

int ruderizor_async_strcmp(const char* a, const char* b) {
    const auto* left = reinterpret_cast<const unsigned char*>(a);
    const auto* right = reinterpret_cast<const unsigned char*>(b);
    while (*left != 0 && *left == *right) {
        ++left;
        ++right;
    }
    // Bytes are compared as unsigned, so 0x80 sorts after 0x7F. The loop also ends when b is
    // shorter, because b's NUL then differs from a's byte.
    return *left - *right;
}

int ruderizor_async_strncmp(const char* a, const char* b, size_t length) {
    const auto* left = reinterpret_cast<const unsigned char*>(a);
    const auto* right = reinterpret_cast<const unsigned char*>(b);
    for (size_t i = 0; i < length; ++i) {
        // A NUL in a that equals b's byte ends the compare with 0 before length is reached.
        if (left[i] != right[i] || left[i] == 0) {
            return left[i] - right[i];
        }
    }
    return 0;
}

void* ruderizor_async_memcpy(void* dest, const void* source, size_t length) {
    auto* out = static_cast<volatile unsigned char*>(dest);
    const auto* in = static_cast<const unsigned char*>(source);
    for (size_t i = 0; i < length; ++i) {
        out[i] = in[i];
    }
    return dest;
}

void* ruderizor_async_memset(void* dest, unsigned char value, size_t length) {
    // Volatile stores keep the compiler from turning the loop back into a
    // call of the library's memset.
    auto* out = static_cast<volatile unsigned char*>(dest);
    for (size_t i = 0; i < length; ++i) {
        out[i] = value;
    }
    return dest;
}

size_t ruderizor_async_utf8_valid_length(const unsigned char* bytes, size_t length) {
    size_t i = 0;
    if (length >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
        i = 3;
    }
    while (i < length && bytes[i] != 0) {
        unsigned char lead = bytes[i];
        size_t continuation = 0;
        if (lead < 0x80) {
            continuation = 0;
        } else if ((lead & 0xE0) == 0xC0) {
            continuation = 1;
        } else if ((lead & 0xF0) == 0xE0) {
            continuation = 2;
        } else if ((lead & 0xF8) == 0xF0) {
            continuation = 3;
        } else {
            break;
        }
        // The continuation count is checked against the bytes left before any are read. For E2 82
        // with length 2, the lead needs 2 more bytes but finds only 1, so the result is 0.
        if (continuation > length - i - 1) {
            break;
        }
        size_t k = 1;
        while (k <= continuation && (bytes[i + k] & 0xC0) == 0x80) {
            ++k;
        }
        // k stops short when a byte lacks the 10xxxxxx pattern, and the partial character is then
        // left out of the result.
        if (k <= continuation) {
            break;
        }
        i += continuation + 1;
    }
    return i;
}

}  // namespace ruderizor
