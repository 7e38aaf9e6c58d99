#pragma once

#include <atomic>
#include <cstdint>
#include <type_traits>

namespace ruderizor {

// A doubly linked list that a signal handler can walk while ordinary code
// changes it. Writers (never on the signal path) serialize on a spin lock;
// readers take no lock and allocate nothing: they raise the reader count,
// walk from the head along `next`, and lower the count again. Every link a
// reader follows is published with a sequentially consistent store after the
// node is complete, so a reader always sees a consistent chain. A node removed
// while a reader may stand on it is parked on the free-node list instead of
// being freed, and it is reused only once no reader is left.
template <typename V>
class ruderizor_async_list {
    static_assert(std::is_trivially_copyable_v<V>, "values are copied in a signal handler");

public:
    struct node {
        V value;
        std::atomic<node*> prev{nullptr};
        std::atomic<node*> next{nullptr};
    };

    ruderizor_async_list() = default;
    ruderizor_async_list(const ruderizor_async_list&) = delete;
    ruderizor_async_list& operator=(const ruderizor_async_list&) = delete;
    ~ruderizor_async_list() { free_all(); }

    void append(const V& value) {
        lock();
        node* fresh = take_node(value);
        node* last = tail_.load();
        fresh->prev.store(last);
        if (last == nullptr) {
            head_.store(fresh);
        } else {
            last->next.store(fresh);
        }
        tail_.store(fresh);
        unlock();
    }

    void prepend(const V& value) {
        lock();
        node* fresh = take_node(value);
        node* first = head_.load();
        fresh->next.store(first);
        if (first == nullptr) {
            tail_.store(fresh);
        } else {
            first->prev.store(fresh);
        }
        head_.store(fresh);
        unlock();
    }

    // Unlinks `target`, a node of this list. Readers already standing on it
    // still find its old `next`, so they continue along the chain.
    void remove(node* target) {
        lock();
        node* before = target->prev.load();
        node* after = target->next.load();
        if (before == nullptr) {
            head_.store(after);
        } else {
            before->next.store(after);
        }
        if (after == nullptr) {
            tail_.store(before);
        } else {
            after->prev.store(before);
        }
        if (readers_.load() > 0) {
            target->prev.store(free_);
            free_ = target;
        } else {
            delete target;
        }
        unlock();
    }

    // Raises (true) or lowers (false) the reader count around a walk.
    void set_reading(bool reading) {
        if (reading) {
            readers_.fetch_add(1);
        } else {
            readers_.fetch_sub(1);
        }
    }

    // The first node for a null `current`, else the node after it; null at the
    // end. Call only between set_reading(true) and set_reading(false).
    node* next(node* current) const { return current == nullptr ? head_.load() : current->next.load(); }

    // Frees every node, linked or parked. No reader may be walking.
    void free_all() {
        lock();
        node* current = head_.exchange(nullptr);
        tail_.store(nullptr);
        while (current != nullptr) {
            node* following = current->next.load();
            delete current;
            current = following;
        }
        release_free_nodes();
        unlock();
    }

private:
    void lock() {
        while (lock_.test_and_set(std::memory_order_acquire)) {
        }
    }
    void unlock() { lock_.clear(std::memory_order_release); }

    // A parked node is reused only when no reader can still stand on it; while
    // readers walk, a new node is allocated instead.
    node* take_node(const V& value) {
        node* fresh = nullptr;
        if (free_ != nullptr && readers_.load() == 0) {
            fresh = free_;
            free_ = fresh->prev.load();
        } else {
            fresh = new node;
        }
        fresh->value = value;
        fresh->prev.store(nullptr);
        fresh->next.store(nullptr);
        return fresh;
    }

    void release_free_nodes() {
        while (free_ != nullptr) {
            node* parked = free_;
            free_ = parked->prev.load();
            delete parked;
        }
    }

    std::atomic_flag lock_ = ATOMIC_FLAG_INIT;
    std::atomic<node*> head_{nullptr};
    std::atomic<node*> tail_{nullptr};
    std::atomic<uint32_t> readers_{0};
    // Parked nodes, chained through their `prev` pointers; guarded by the lock.
    node* free_ = nullptr;
};

}  // namespace ruderizor
