#pragma once

#include <cmark.h>

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <unordered_set>
#include <vector>

namespace loom {

// A cmark allocator for trees that live only inside one call: every
// allocation comes from large blocks that go all at once when the arena does,
// and freeing a node or buffer costs nothing. Rendering a big document through
// it spends its time on Markdown instead of on millions of small frees. A
// freed small allocation is handed out again to the next of its size (the
// parser's delimiters, a block's text once its inlines are parsed, a buffer
// left behind as it grew). Allocations of kLargeAllocation bytes or more (a big block's text, the
// rendered page) are the system's own instead: they grow without leaving
// copies behind and go as soon as cmark frees them.
//
// cmark's allocator functions take no context, so the arena in force is the
// one made last on the calling thread; arenas nest and must be destroyed in
// reverse order. Nothing allocated through mem() may outlive the arena,
// except what keep() hands out.
class CmarkArena {
public:
    static constexpr std::size_t kLargeAllocation = 64 << 10;

    // Owns a text taken out of the arena; frees it when it goes.
    class Kept {
    public:
        Kept() : text_(nullptr, Free{nullptr}) {}
        const char* get() const { return text_.get(); }

    private:
        friend class CmarkArena;
        struct Free {
            void* base;
            void operator()(char*) const { std::free(base); }
        };
        std::unique_ptr<char, Free> text_;
    };

    CmarkArena();
    ~CmarkArena();
    CmarkArena(const CmarkArena&) = delete;
    CmarkArena& operator=(const CmarkArena&) = delete;

    cmark_mem* mem();

    void* allocate(std::size_t size);
    void* reallocate(void* pointer, std::size_t size);
    void release(void* pointer);

    // The NUL-terminated `text`, allocated here, made to outlive the arena:
    // a large one is handed over as it is, a small one copied. An empty
    // Kept for a null text; throws std::bad_alloc when no copy can be made.
    Kept keep(const char* text);

    // Bytes the arena holds now: its blocks and its large allocations.
    std::size_t bytesHeld() const;

private:
    struct Block {
        std::unique_ptr<std::byte[], void (*)(void*)> bytes;
        std::size_t size;
        std::size_t used;
    };

    void* allocateLarge(std::size_t size);
    // Puts a small allocation's place on the list of its size.
    void reuseLater(void* pointer);

    // Per size of a small allocation's place, in steps of the alignment: the
    // places freed and not yet handed out again, linked through their first bytes.
    std::vector<void*> freed_;
    std::vector<Block> blocks_;
    // The headers of the large allocations.
    std::unordered_set<void*> large_;
    std::size_t largeBytes_ = 0;
    CmarkArena* previous_;
};

}  // namespace loom
