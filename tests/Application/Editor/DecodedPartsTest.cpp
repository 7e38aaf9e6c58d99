#include <gtest/gtest.h>

#include <QString>
#include <algorithm>
#include <random>
#include <vector>

#include "Application/Editor/DecodedParts.h"

namespace {

// Parts of 40, 30, 50 and 20 bytes; "decoding" part i writes `lengths[i]`
// units of the letter 'a' + i.
struct Fixture {
    std::vector<qsizetype> bounds{0, 40, 70, 120, 140};
    std::vector<qsizetype> lengths{25, 30, 10, 20};
    QString buffer = QString(140, u'#');

    void decode(scrivloom::DecodedParts& parts, std::size_t i) {
        QChar* const out = parts.start(i);
        std::fill_n(out, lengths[i], QChar(u'a' + int(i)));
        parts.finish(i, lengths[i]);
    }

    QString expected() const {
        QString text;
        for (std::size_t i = 0; i < lengths.size(); ++i) {
            text += QString(lengths[i], QChar(u'a' + int(i)));
        }
        return text;
    }
};

// Whatever order the parts start and finish in (one after another, every one
// started before any finishes, or anything between), they join into the
// parts' units in order.
TEST(DecodedParts, JoinInOrderHoweverThePartsRan) {
    std::mt19937 random(4);
    for (int round = 0; round < 200; ++round) {
        Fixture fixture;
        scrivloom::DecodedParts parts(fixture.buffer.data(), fixture.bounds);
        // Starts in increasing order, as concurrent work hands parts out;
        // finishes in any order after each one's start.
        std::vector<std::size_t> started;
        std::size_t next = 0;
        std::vector<QChar*> places(fixture.lengths.size());
        while (next < fixture.lengths.size() || !started.empty()) {
            if (next < fixture.lengths.size() && (started.empty() || round % 3 == 0 || random() % 2)) {
                places[next] = parts.start(next);
                started.push_back(next++);
                continue;
            }
            const std::size_t pick = round % 3 == 1 ? 0 : random() % started.size();
            const std::size_t i = started[pick];
            started.erase(started.begin() + std::ptrdiff_t(pick));
            std::fill_n(places[i], fixture.lengths[i], QChar(u'a' + int(i)));
            parts.finish(i, fixture.lengths[i]);
        }
        const std::optional<qsizetype> joined = parts.join();
        ASSERT_TRUE(joined.has_value());
        ASSERT_EQ(fixture.buffer.first(*joined), fixture.expected()) << "round " << round;
    }
}

// Parts run one after another are each decoded right after the one before,
// so nothing is left to move.
TEST(DecodedParts, PutsPartsRunOneAfterAnotherInPlace) {
    Fixture fixture;
    scrivloom::DecodedParts parts(fixture.buffer.data(), fixture.bounds);
    qsizetype end = 0;
    for (std::size_t i = 0; i < fixture.lengths.size(); ++i) {
        EXPECT_EQ(parts.start(i), fixture.buffer.data() + end) << i;
        std::fill_n(fixture.buffer.data() + end, fixture.lengths[i], QChar(u'a' + int(i)));
        parts.finish(i, fixture.lengths[i]);
        end += fixture.lengths[i];
    }
    EXPECT_EQ(parts.join(), end);
    EXPECT_EQ(fixture.buffer.first(end), fixture.expected());
}

TEST(DecodedParts, JoinNothingWhenAPartCouldNotBeDecoded) {
    for (std::size_t failing = 0; failing < 4; ++failing) {
        Fixture fixture;
        scrivloom::DecodedParts parts(fixture.buffer.data(), fixture.bounds);
        for (std::size_t i = 0; i < fixture.lengths.size(); ++i) {
            if (i == failing) {
                parts.start(i);
                parts.finish(i, std::nullopt);
            } else {
                fixture.decode(parts, i);
            }
        }
        EXPECT_EQ(parts.join(), std::nullopt) << failing;
    }
}

}  // namespace
