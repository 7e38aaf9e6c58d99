#pragma once

#include <bit>
#include <cstddef>
#include <utility>
#include <vector>

namespace scrivloom::linesort {

// Finds, again and again, which of several sorted sequences has the head that
// goes first, with one comparison for each level of a tree over them (three
// for eight sequences) rather than one for each sequence: every inner node
// keeps the sequence that lost the match played there, and only the path of
// the sequence that moved on is played again.
//
// `goesFirst(i, j)` answers whether the head of sequence i goes before that
// of sequence j (both have heads, i != j) and must be a strict total order;
// `finished(i)` whether sequence i has no head left.
template <typename GoesFirst, typename Finished>
class LoserTree {
public:
    LoserTree(std::size_t count, GoesFirst goesFirst, Finished finished)
        : leaves_(std::bit_ceil(std::max<std::size_t>(count, 1))),
          count_(count),
          goesFirst_(std::move(goesFirst)),
          finished_(std::move(finished)),
          losers_(leaves_) {
        // Winners of the matches below each node, played from the leaves up.
        std::vector<std::size_t> winners(2 * leaves_);
        for (std::size_t i = 0; i < leaves_; ++i) {
            winners[leaves_ + i] = i;
        }
        for (std::size_t node = leaves_ - 1; node >= 1; --node) {
            const std::size_t left = winners[2 * node];
            const std::size_t right = winners[2 * node + 1];
            const bool rightWins = wins(right, left);
            winners[node] = rightWins ? right : left;
            losers_[node] = rightWins ? left : right;
        }
        losers_[0] = winners[1];
    }

    // The sequence whose head goes first; finished when every one is.
    std::size_t winner() const { return losers_[0]; }

    // Plays the winner's path again once its sequence has moved on.
    void replay() {
        std::size_t current = losers_[0];
        for (std::size_t node = (leaves_ + current) / 2; node >= 1; node /= 2) {
            if (wins(losers_[node], current)) {
                std::swap(losers_[node], current);
            }
        }
        losers_[0] = current;
    }

private:
    // Whether sequence i beats sequence j: places beyond the sequences and
    // finished sequences lose to every other.
    bool wins(std::size_t i, std::size_t j) const {
        const bool iOut = i >= count_ || finished_(i);
        const bool jOut = j >= count_ || finished_(j);
        if (iOut || jOut) {
            return !iOut;
        }
        return goesFirst_(i, j);
    }

    std::size_t leaves_;
    std::size_t count_;
    GoesFirst goesFirst_;
    Finished finished_;
    // losers_[0] is the overall winner.
    std::vector<std::size_t> losers_;
};

}  // namespace scrivloom::linesort
