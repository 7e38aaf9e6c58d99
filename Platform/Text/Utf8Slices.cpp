#include "Platform/Text/Utf8Slices.h"

#include <QChar>
#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/ConcurrentPerform.h"
#include "Platform/Foundation/HugePages.h"
#include "Platform/Text/Utf16Blocks.h"
#include "Platform/Text/Utf8.h"

namespace platform {

namespace {

// The UTF-8 length of the scalar at `units[i]` added to `size`; answers the
// number of units it takes. An unpaired surrogate becomes one byte ("?") and
// is counted in `unpaired`.
qsizetype addScalarSize(const char16_t* units, qsizetype i, qsizetype count, std::size_t& size,
                        qsizetype& unpaired) {
    const char16_t unit = units[i];
    if (unit < 0x80) {
        size += 1;
    } else if (unit < 0x800) {
        size += 2;
    } else if (QChar::isHighSurrogate(unit) && i + 1 < count && QChar::isLowSurrogate(units[i + 1])) {
        size += 4;
        return 2;
    } else if (QChar::isSurrogate(unit)) {
        size += 1;
        ++unpaired;
    } else {
        size += 3;
    }
    return 1;
}

// Writes the UTF-8 of the scalar at `units[i]` to `out` and answers the
// number of units it takes; `out` moves past the bytes.
qsizetype writeScalar(const char16_t* units, qsizetype i, qsizetype count, char*& out) {
    const char16_t unit = units[i];
    if (unit < 0x80) {
        *out++ = char(unit);
    } else if (unit < 0x800) {
        *out++ = char(0xC0 | unit >> 6);
        *out++ = char(0x80 | (unit & 0x3F));
    } else if (QChar::isHighSurrogate(unit) && i + 1 < count && QChar::isLowSurrogate(units[i + 1])) {
        const char32_t scalar = QChar::surrogateToUcs4(unit, units[i + 1]);
        *out++ = char(0xF0 | scalar >> 18);
        *out++ = char(0x80 | (scalar >> 12 & 0x3F));
        *out++ = char(0x80 | (scalar >> 6 & 0x3F));
        *out++ = char(0x80 | (scalar & 0x3F));
        return 2;
    } else if (QChar::isSurrogate(unit)) {
        *out++ = '?';
    } else {
        *out++ = char(0xE0 | unit >> 12);
        *out++ = char(0x80 | (unit >> 6 & 0x3F));
        *out++ = char(0x80 | (unit & 0x3F));
    }
    return 1;
}

// The length of toUtf8() of `text`, and how many unpaired surrogates it holds.
std::size_t utf8SizeCounting(QStringView text, qsizetype& unpaired) {
    const char16_t* const units = text.utf16();
    const qsizetype count = text.size();
    std::size_t size = 0;
    qsizetype i = 0;
    while (i < count) {
#if defined(__SSE2__)
        // Blocks without a surrogate are counted whole: every unit makes three
        // bytes, one less from below 0x800 and one less again below 0x80. The
        // compares (-1 where true) are summed in 16-bit lanes, which are
        // emptied before they can overflow.
        constexpr qsizetype kMostBlocks = 16383;
        const __m128i top5 = _mm_set1_epi16(short(0xF800));
        const __m128i top9 = _mm_set1_epi16(short(0xFF80));
        const __m128i surrogate = _mm_set1_epi16(short(0xD800));
        const __m128i zero = _mm_setzero_si128();
        __m128i lanes = zero;
        qsizetype blocks = 0;
        while (blocks < kMostBlocks && i + utf16blocks::kBlock <= count) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
            const __m128i high5 = _mm_and_si128(block, top5);
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(high5, surrogate)) != 0) {
                break;
            }
            lanes = _mm_add_epi16(lanes, _mm_add_epi16(_mm_cmpeq_epi16(high5, zero),
                                                       _mm_cmpeq_epi16(_mm_and_si128(block, top9), zero)));
            i += utf16blocks::kBlock;
            ++blocks;
        }
        alignas(16) std::int32_t sums[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(sums), _mm_madd_epi16(lanes, _mm_set1_epi16(1)));
        size += std::size_t(3 * utf16blocks::kBlock * blocks + sums[0] + sums[1] + sums[2] + sums[3]);
        if (blocks == kMostBlocks) {
            continue;
        }
#else
        const qsizetype asciiStart = i;
        i = utf16blocks::skipBlocksOutside(units, i, count, 0x80, 0xFFFF);
        size += std::size_t(i - asciiStart);
#endif
        const qsizetype blockEnd = std::min(i + utf16blocks::kBlock, count);
        while (i < blockEnd) {
            i += addScalarSize(units, i, count, size, unpaired);
        }
    }
    return size;
}

// Hands the UTF-8 of `text` to `take` a slice at a time, as long as `accept`
// takes the units of each slice and `take` answers true; false once either
// refuses one.
bool forEachAcceptedUtf8Slice(QStringView text, bool (*accept)(QStringView),
                              const std::function<bool(QByteArrayView)>& take) {
    constexpr qsizetype kSliceUnits = qsizetype(1) << 15;
    if (text.isEmpty()) {
        return true;
    }
    // One buffer serves every slice, at three bytes per unit, the most any
    // unit makes.
    const auto bytes =
        std::make_unique_for_overwrite<char[]>(std::size_t(3 * std::min(kSliceUnits, text.size())));
    qsizetype at = 0;
    while (at < text.size()) {
        qsizetype end = std::min(at + kSliceUnits, text.size());
        // A pair is never cut, so each slice's UTF-8 is the whole text's UTF-8
        // of those units.
        if (end < text.size() && text[end - 1].isHighSurrogate() && text[end].isLowSurrogate()) {
            --end;
        }
        const QStringView slice = text.sliced(at, end - at);
        if (!accept(slice) || !take(QByteArrayView(bytes.get(), qsizetype(utf8Into(slice, bytes.get()))))) {
            return false;
        }
        at = end;
    }
    return true;
}

bool anySlice(QStringView) {
    return true;
}

std::string_view viewOf(QByteArrayView bytes) {
    return std::string_view(bytes.data(), std::size_t(bytes.size()));
}

// A chunk of a long text encoded on one thread: 128 KiB of it.
constexpr qsizetype kChunkUnits = qsizetype(1) << 16;

// Where each chunk of about `units` units of `text` starts, and its end; no
// chunk starts inside a surrogate pair.
std::vector<qsizetype> pairKeepingBounds(QStringView text, qsizetype units) {
    const qsizetype size = text.size();
    std::vector<qsizetype> bounds{0};
    while (size - bounds.back() > units) {
        qsizetype bound = bounds.back() + units;
        if (text[bound - 1].isHighSurrogate() && text[bound].isLowSurrogate()) {
            ++bound;
        }
        bounds.push_back(bound);
    }
    bounds.push_back(size);
    return bounds;
}

// The UTF-8 of a text's chunks, encoded on several threads into a ring of
// buffers and handed on in order by whichever thread finishes the chunk that
// is due: the taker gets its bytes from one thread at a time while the other
// threads encode, and the ring holds only a few chunks. Chunks must be taken
// in increasing order (as concurrentPerform hands them out), so the chunk a
// thread waits for is always being encoded.
class OrderedChunks {
public:
    OrderedChunks(const std::function<bool(QByteArrayView)>& take, std::size_t chunks, std::size_t ringChunks)
        : take_(take),
          chunks_(chunks),
          slots_(std::min(ringChunks, chunks)),
          wakeBatch_(std::max<std::size_t>(slots_ / 2, 1)),
          ring_(slots_ * kSlotBytes),
          sizes_(slots_),
          ready_(slots_, false) {}

    // The room for the UTF-8 of `chunk`, once the chunk that used it before
    // is handed on.
    char* room(std::size_t chunk) {
        std::unique_lock lock(mutex_);
        handed_.wait(lock, [&] { return chunk < next_ + slots_; });
        return ring_.data() + chunk % slots_ * kSlotBytes;
    }

    // True once a chunk had no UTF-8 form or the taker refused one: what is
    // left is not worth encoding.
    bool stopped() const { return stopped_.load(std::memory_order_relaxed); }

    // Takes the `size` bytes encoded for `chunk` (nothing for a chunk without
    // a UTF-8 form, which stops the run), and hands on the chunks that are
    // due unless another thread is handing them on.
    void encoded(std::size_t chunk, std::optional<std::size_t> size) {
        std::unique_lock lock(mutex_);
        sizes_[chunk % slots_] = size;
        ready_[chunk % slots_] = true;
        if (handing_) {
            return;
        }
        handing_ = true;
        std::size_t freed = 0;
        while (next_ < chunks_ && ready_[next_ % slots_]) {
            const std::size_t slot = next_ % slots_;
            const std::optional<std::size_t> bytes = sizes_[slot];
            lock.unlock();
            if (!stopped() &&
                (!bytes || !take_(QByteArrayView(ring_.data() + slot * kSlotBytes, qsizetype(*bytes))))) {
                stopped_ = true;
            }
            lock.lock();
            ready_[slot] = false;
            ++next_;
            // Encoders waiting for room are woken once half the ring is free,
            // not for every chunk: each wake costs the handing thread a
            // system call, and a woken encoder then has room for several.
            if (++freed == wakeBatch_) {
                handed_.notify_all();
                freed = 0;
            }
        }
        handing_ = false;
        // Whatever was freed since the last wake is announced before this
        // thread goes on, so no encoder waits for room that is already there.
        if (freed > 0) {
            handed_.notify_all();
        }
    }

private:
    // A chunk's UTF-8 is at most three bytes per unit.
    static constexpr std::size_t kSlotBytes = 3 * std::size_t(kChunkUnits + 1);

    const std::function<bool(QByteArrayView)>& take_;
    const std::size_t chunks_;
    const std::size_t slots_;
    const std::size_t wakeBatch_;
    const ScratchBuffer ring_;
    std::mutex mutex_;
    std::condition_variable handed_;
    std::vector<std::optional<std::size_t>> sizes_;
    std::vector<bool> ready_;
    std::size_t next_ = 0;
    bool handing_ = false;
    std::atomic<bool> stopped_{false};
};

}  // namespace

std::size_t utf8Size(QStringView text) {
    qsizetype unpaired = 0;
    return utf8SizeCounting(text, unpaired);
}

std::optional<std::size_t> wellFormedUtf8Size(QStringView text) {
    qsizetype unpaired = 0;
    const std::size_t size = utf8SizeCounting(text, unpaired);
    return unpaired == 0 ? std::optional(size) : std::nullopt;
}

std::size_t utf8Into(QStringView text, char* out) {
    const char16_t* const units = text.utf16();
    const qsizetype count = text.size();
    char* const start = out;
    qsizetype i = 0;
    while (i < count) {
        const qsizetype ascii = utf16blocks::narrowAsciiBlocks(units + i, count - i, out);
        out += ascii;
        i += ascii;
        // One scalar at a time up to the next ASCII unit, or to the end once
        // less than a block is left.
        while (i < count && (units[i] >= 0x80 || count - i < utf16blocks::kBlock)) {
            i += writeScalar(units, i, count, out);
        }
    }
    return std::size_t(out - start);
}

void forEachUtf8Slice(QStringView text, const std::function<void(QByteArrayView)>& take) {
    forEachAcceptedUtf8Slice(text, anySlice, [&take](QByteArrayView slice) {
        take(slice);
        return true;
    });
}

std::size_t utf8ChunkThreads(QStringView text) {
    // One thread encoding beside the one taking the bytes keeps the taker
    // busy: more only wait for room in the ring and for each other (measured
    // slower).
    return std::min<std::size_t>(2, Dispatch::concurrentParts(std::size_t(text.size()), kChunkUnits));
}

bool forEachUtf8Chunk(QStringView text, bool wellFormedOnly, const std::function<bool(QByteArrayView)>& take,
                      std::size_t threads) {
    if (threads <= 1) {
        // Each slice is checked just before it is encoded, while its units
        // are still in the cache, so the text is read from memory once.
        return forEachAcceptedUtf8Slice(text, wellFormedOnly ? isWellFormedUtf16 : anySlice, take);
    }
    const std::vector<qsizetype> bounds = pairKeepingBounds(text, kChunkUnits);
    OrderedChunks chunks(take, bounds.size() - 1, 4 * threads);
    Dispatch::concurrentPerform(
        bounds.size() - 1,
        [&](std::size_t chunk) {
            char* const bytes = chunks.room(chunk);
            const QStringView units = text.sliced(bounds[chunk], bounds[chunk + 1] - bounds[chunk]);
            if (chunks.stopped() || (wellFormedOnly && !isWellFormedUtf16(units))) {
                chunks.encoded(chunk, std::nullopt);
            } else {
                chunks.encoded(chunk, utf8Into(units, bytes));
            }
        },
        std::min(threads - 1, Dispatch::idleProcessors()));
    return !chunks.stopped();
}

bool writeUtf8(int fd, QStringView text) {
    return writeUtf8(fd, text, utf8ChunkThreads(text));
}

bool writeUtf8(int fd, QStringView text, std::size_t threads) {
    int failure = 0;
    const bool written = forEachUtf8Chunk(
        text, false,
        [&](QByteArrayView bytes) {
            if (writeAll(fd, viewOf(bytes))) {
                return true;
            }
            failure = errno;
            return false;
        },
        threads);
    if (!written) {
        errno = failure;
    }
    return written;
}

}  // namespace platform
