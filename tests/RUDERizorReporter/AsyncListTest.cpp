/*
 * Exercises ruderizor_async_list through its append, prepend, remove, next and set_reading calls,
 * using Value records whose check field lets a reader tell an intact node from one being
 * rewritten. The helpers walk forward with next starting from nullptr, or backwards along prev,
 * and collect numbers so each test can compare whole orders. The tests pin down ordering at both
 * ends, relinking after removal at head, middle and tail, and that a removed node is reused only
 * once set_reading(false) leaves no reader, including under three concurrent reader threads.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "RUDERizorReporter/AsyncList.h"

namespace {

using ruderizor::ruderizor_async_list;

struct Value {
    int number;
    unsigned check;  // number * 7 + 1 while the node is intact
};
using List = ruderizor_async_list<Value>;

// Builds a Value whose check matches its number, e.g. make(3) gives {3, 22}.
Value make(int number) {
    return Value{number, static_cast<unsigned>(number) * 7 + 1};
}

std::vector<int> walk(List& list) {
    std::vector<int> numbers;
    // Brackets the walk with set_reading so a node removed meanwhile is not reused under it;
    // nodeOf and lastOf below walk without it and are called only while no other thread changes
    // the list.
    list.set_reading(true);
    for (List::node* node = list.next(nullptr); node != nullptr; node = list.next(node)) {
        numbers.push_back(node->value.number);
    }
    list.set_reading(false);
    return numbers;
}

// Walks backwards too: a wrong prev pointer or tail shows up here.
std::vector<int> walkBackFrom(List::node* last) {
    std::vector<int> numbers;
    // Follows prev from the last node and inserts each number at the front, so a correct chain
    // yields the same order as walk.
    for (List::node* node = last; node != nullptr; node = node->prev.load()) {
        numbers.insert(numbers.begin(), node->value.number);
    }
    return numbers;
}

List::node* nodeOf(List& list, int number) {
    // Returns the first node holding number, or nullptr if none does; numbers are unique in every
    // test.
    for (List::node* node = list.next(nullptr); node != nullptr; node = list.next(node)) {
        if (node->value.number == number) {
            return node;
        }
    }
    return nullptr;
}

List::node* lastOf(List& list) {
    List::node* last = nullptr;
    // Ends on the node whose next is nullptr, the tail as the forward walk sees it, or nullptr for
    // an empty list.
    for (List::node* node = list.next(nullptr); node != nullptr; node = list.next(node)) {
        last = node;
    }
    return last;
}

TEST(AsyncList, AppendAndPrependKeepOrderAndRemovalRelinksBothWays) {
    struct Row {
        int removed;
        std::vector<int> left;
    };
    // Each row removes one position from the list 0,1,2,3 and gives the numbers that must remain.
    const Row rows[] = {
        {0, {1, 2, 3}},  // head
        {2, {0, 1, 3}},  // middle
        {3, {0, 1, 2}},  // tail
    };
    for (const Row& row : rows) {
        List list;
        list.append(make(1));
        list.append(make(2));
        // The prepend after two appends must go before the current head, making the order 0,1,2,3.
        list.prepend(make(0));
        list.append(make(3));
        ASSERT_EQ(walk(list), (std::vector<int>{0, 1, 2, 3}));
        list.remove(nodeOf(list, row.removed));
        EXPECT_EQ(walk(list), row.left) << row.removed;
        EXPECT_EQ(walkBackFrom(lastOf(list)), row.left) << row.removed;
        // Appending after a tail removal must hang off the new tail.
        list.append(make(9));
        // For the tail row this is 0,1,2,9, so 9 must follow 2 and not the removed 3.
        std::vector<int> expected = row.left;
        expected.push_back(9);
        EXPECT_EQ(walk(list), expected) << row.removed;
    }
}

TEST(AsyncList, RemovingTheOnlyNodeEmptiesTheListForBothEnds) {
    List list;
    list.append(make(5));
    // Both ends must be reset here, or the prepend and append below would link to the removed
    // node.
    list.remove(nodeOf(list, 5));
    EXPECT_TRUE(walk(list).empty());
    list.prepend(make(6));
    list.append(make(7));
    EXPECT_EQ(walk(list), (std::vector<int>{6, 7}));
}

TEST(AsyncList, ReaderStandingOnRemovedNodeContinuesAndNodeIsReusedOnlyAfterReaders) {
    List list;
    for (int number : {1, 2, 3}) {
        list.append(make(number));
    }
    // Stays in reading mode across the removal, so the removed node is parked rather than handed
    // out again.
    list.set_reading(true);
    List::node* standing = nodeOf(list, 2);
    list.remove(standing);
    // The parked node still leads on to the rest of the chain.
    ASSERT_NE(list.next(standing), nullptr);
    EXPECT_EQ(list.next(standing)->value.number, 3);
    EXPECT_EQ(standing->value.number, 2);
    // This append happens while a reader is still marked, so it must get a different node.
    list.append(make(4));
    EXPECT_NE(nodeOf(list, 4), standing) << "a parked node was reused while a reader could stand on it";
    list.set_reading(false);

    // With no reader left, the next append takes the parked node, so its address equals standing.
    list.append(make(5));
    EXPECT_EQ(nodeOf(list, 5), standing) << "the parked node is reused once no reader is left";
    EXPECT_EQ(walk(list), (std::vector<int>{1, 3, 4, 5}));
}

TEST(AsyncList, ReadersWalkingDuringChangesAlwaysSeeIntactNodes) {
    List list;
    for (int number = 0; number < 8; ++number) {
        list.append(make(number));
    }
    std::atomic<bool> stop{false};
    std::atomic<int> broken{0};
    std::atomic<long> walks{0};
    std::vector<std::thread> readers;
    // A walk may see many nodes when the writer appends faster than it
    // moves, but never one number twice: numbers are unique and a node is
    // reused only once no reader is left, so a repeat means a cycle or a
    // recycled node under a reader.
    constexpr int kRounds = 20000;
    // Three readers walk repeatedly; each keeps its own seen array and clears only the marks it
    // set, so the array never needs a full reset between walks.
    for (int reader = 0; reader < 3; ++reader) {
        readers.emplace_back([&] {
            std::vector<char> seen(100 + kRounds, 0);
            std::vector<int> marked;
            while (!stop.load()) {
                list.set_reading(true);
                for (List::node* node = list.next(nullptr); node != nullptr; node = list.next(node)) {
                    int number = node->value.number;
                    // A node counts as intact when its number is in range and check still equals
                    // number * 7 + 1; a torn or reused node fails this or repeats a number.
                    bool intact = number >= 0 && number < 100 + kRounds &&
                                  node->value.check == static_cast<unsigned>(number) * 7 + 1;
                    if (!intact || seen[number]) {
                        broken.fetch_add(1);
                        break;
                    }
                    seen[number] = 1;
                    marked.push_back(number);
                }
                list.set_reading(false);
                for (int number : marked) {
                    seen[number] = 0;
                }
                marked.clear();
                walks.fetch_add(1);
            }
        });
    }
    // Each round adds number 100 + round, alternating ends, then removes the second node, so the
    // list is back to eight nodes after every round; e.g. round 0 appends 100 and removes 1.
    for (int round = 0; round < kRounds; ++round) {
        int number = 100 + round;
        if (round % 2 == 0) {
            list.append(make(number));
        } else {
            list.prepend(make(number));
        }
        // The writer brackets its own lookup of the victim with set_reading like any reader.
        list.set_reading(true);
        List::node* victim = list.next(list.next(nullptr));
        list.set_reading(false);
        list.remove(victim);
    }
    // Waits until the readers together finished at least 100 walks, so the checks ran even if the
    // writer finished quickly.
    while (walks.load() < 100) {
        std::this_thread::yield();
    }
    stop.store(true);
    for (std::thread& reader : readers) {
        reader.join();
    }
    EXPECT_EQ(broken.load(), 0);
    // Eight nodes remain because each round adds one and removes one.
    EXPECT_EQ(walk(list).size(), 8u);
}

}  // namespace
