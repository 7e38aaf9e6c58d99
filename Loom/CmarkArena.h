#pragma once

#include <cmark.h>

#include <cstddef>
#include <memory>
#include <vector>

namespace loom {

// A cmark allocator for trees that live only inside one call: every
// allocation comes from large blocks that go all at once when the arena does,
// and freeing a node or buffer costs nothing. Rendering a big document through
// it spends its time on Markdown instead of on millions of small frees.
//
// cmark's allocator functions take no context, so the arena in force is the
// one made last on the calling thread; arenas nest and must be destroyed in
// reverse order. Nothing allocated through mem() may outlive the arena.
class CmarkArena {
public:
    CmarkArena();
    ~CmarkArena();
    CmarkArena(const CmarkArena&) = delete;
    CmarkArena& operator=(const CmarkArena&) = delete;

    cmark_mem* mem();

    void* allocate(std::size_t size);
    void* reallocate(void* pointer, std::size_t size);

private:
    struct Block {
        std::unique_ptr<std::byte[], void (*)(void*)> bytes;
        std::size_t size;
        std::size_t used;
    };

    std::vector<Block> blocks_;
    CmarkArena* previous_;
};

}  // namespace loom
