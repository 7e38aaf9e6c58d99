#include <gtest/gtest.h>

#include <QString>
#include <random>
#include <vector>

#include "Platform/Text/DecodedParts.h"

namespace {

// Parts of the bytes between `bounds`; "decoding" part i writes `lengths[i]`
// units, each telling its part and its place in the part, so a unit out of
// place shows.
struct Fixture {
    std::vector<qsizetype> bounds;
    std::vector<qsizetype> lengths;
    QString buffer = QString(bounds.back(), u'#');

    static QChar unit(std::size_t part, qsizetype k) { return QChar(char16_t(0x4E00 + 1000 * part + k)); }

    void write(QChar* out, std::size_t i) const {
        for (qsizetype k = 0; k < lengths[i]; ++k) {
            out[k] = unit(i, k);
        }
    }

    void decode(platform::DecodedParts& parts, std::size_t i) {
        write(parts.start(i), i);
        parts.finish(i, lengths[i]);
    }

    QString expected() const {
        QString text;
        for (std::size_t i = 0; i < lengths.size(); ++i) {
            for (qsizetype k = 0; k < lengths[i]; ++k) {
                text += unit(i, k);
            }
        }
        return text;
    }
};

// Parts that shrink by a little (as a text with a few characters of two
// bytes does), which all move at once with their heads set aside, and parts
// that shrink by a lot, which move one after another.
std::vector<Fixture> fixtures() {
    return {Fixture{{0, 400, 700, 1200, 1400, 1410}, {396, 297, 495, 198, 10}},
            Fixture{{0, 40, 70, 120, 140}, {25, 30, 10, 20}}};
}

// Whatever order the parts start and finish in (one after another, every one
// started before any finishes, or anything between), they join into the
// parts' units in order.
TEST(DecodedParts, JoinInOrderHoweverThePartsRan) {
    std::mt19937 random(4);
    for (int round = 0; round < 400; ++round) {
        Fixture fixture = fixtures()[round % 2];
        platform::DecodedParts parts(fixture.buffer.data(), fixture.bounds);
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
            fixture.write(places[i], i);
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
    Fixture fixture = fixtures().front();
    platform::DecodedParts parts(fixture.buffer.data(), fixture.bounds);
    qsizetype end = 0;
    for (std::size_t i = 0; i < fixture.lengths.size(); ++i) {
        EXPECT_EQ(parts.start(i), fixture.buffer.data() + end) << i;
        fixture.write(fixture.buffer.data() + end, i);
        parts.finish(i, fixture.lengths[i]);
        end += fixture.lengths[i];
    }
    EXPECT_EQ(parts.join(), end);
    EXPECT_EQ(fixture.buffer.first(end), fixture.expected());
}

TEST(DecodedParts, JoinNothingWhenAPartCouldNotBeDecoded) {
    for (std::size_t failing = 0; failing < 5; ++failing) {
        Fixture fixture = fixtures().front();
        platform::DecodedParts parts(fixture.buffer.data(), fixture.bounds);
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
