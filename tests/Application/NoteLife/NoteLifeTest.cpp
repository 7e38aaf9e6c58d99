/*
 * Runs the note-life simulation under gtest. play gives a fresh NoteLife one event at a time and,
 * after each event, checks every rule from rules() against the ledger and one observation. It
 * reports the first breach it finds. Two parameterised suites play fixed seeds and fixed rows;
 * each row is checked only against the rules its loss broke. A disabled search test, steered by
 * environment variables, plays a range of seeds, a single seed or a written-out run, and prints
 * each failure, with a timing per event when a trace is asked for.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/Application/NoteLife/NoteLifeEvents.h"
#include "tests/Application/NoteLife/NoteLifeInvariants.h"
#include "tests/Application/NoteLife/NoteLifeRows.h"
#include "tests/Application/NoteLife/NoteLifeWorld.h"

namespace {

using note_life::Event;
using Kind = Event::Kind;

// How many events a seed draws.
constexpr int kEventsPerSeed = 40;

// The first rule an event broke: where and why, in words.
struct Breach {
    // Counts events played up to and including the breaking one, so it is 1-based. It is 0 only
    // when set-up failed.
    std::size_t step = 0;
    // Holds 0 for a failed set-up, which is no rule's breach.
    int rule = 0;
    std::string message;
};

// Plays `events`, checking every rule after every event (each rule's failure
// an assertion of its own when `asserting`), and stops after the first event
// that broke one. `skipped` rules are not checked (a search for faults other
// than those known).
std::optional<Breach> play(const std::string& name, const std::vector<Event>& events, bool asserting,
                           const std::set<int>& skipped = {}, std::ostream* trace = nullptr) {
    // The world's seed is the name's hash, cut to its low 32 bits, so a name gives the same world
    // each time it is played in one build.
    note_life::NoteLife life(std::hash<std::string>{}(name)&0xffffffffU);
    // A failed set-up is added as a failure even when not asserting, and counts as a breach before
    // any event.
    if (life.setUpFailure()) {
        ADD_FAILURE() << name << ": " << *life.setUpFailure();
        return Breach{0, 0, *life.setUpFailure()};
    }
    for (std::size_t step = 0; step < events.size(); ++step) {
        const auto began = std::chrono::steady_clock::now();
        life.play(events[step]);
        if (trace != nullptr) {
            *trace << "  " << step + 1 << ". " << note_life::describe(events[step]) << ": "
                   << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                            began)
                          .count()
                   << " ms" << std::endl;
        }
        // One observation per step serves every rule, so all rules judge the same state.
        const note_life::Observed seen = life.observe();
        std::optional<Breach> first;
        for (const note_life::Rule& rule : note_life::rules()) {
            if (skipped.contains(rule.number)) {
                continue;
            }
            // check gives words when its rule is broken and nothing when it holds.
            const std::optional<std::string> broken = rule.check(life.ledger(), seen);
            if (!broken) {
                continue;
            }
            std::ostringstream message;
            message << name << ", step " << step + 1 << " (" << note_life::describe(events[step])
                    << "): rule " << rule.number << " broken: " << rule.words << "\n  " << *broken
                    << "\n events up to it:\n"
                    << note_life::describe(events, step + 1);
            // When asserting, each rule broken at this step is a failure of its own. The breach
            // returned is still the first in rules() order.
            if (asserting) {
                ADD_FAILURE() << message.str();
            }
            if (!first) {
                first = Breach{step + 1, rule.number, message.str()};
            }
        }
        // Stops at the first step with any breach: later events are not played, so the search's
        // event counts stop there too.
        if (first) {
            return first;
        }
    }
    return std::nullopt;
}

std::string seedName(std::uint32_t seed) {
    return "seed " + std::to_string(seed);
}

// Seeds CI plays: runs the search found to keep every rule.
const std::vector<std::uint32_t>& ciSeeds() {
    static const std::vector<std::uint32_t> seeds = {
        1,   3,   6,   7,   8,   11,  13,  14,  15,  16,  17,  18,  20,  21,  22,  23,  24,  27,
        28,  31,  32,  35,  36,  37,  39,  44,  46,  48,  50,  51,  53,  54,  56,  59,  65,  66,
        68,  69,  70,  72,  77,  78,  83,  85,  90,  91,  92,  103, 106, 112, 121, 131, 133, 135,
        141, 142, 147, 148, 183, 185, 189, 221, 243, 274, 277, 293, 328, 342, 373, 399, 440, 444};
    return seeds;
}

class NoteLifeSeed : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(NoteLifeSeed, KeepsEveryRuleAfterEveryEvent) {
    // The result is dropped: when asserting, play has already added every failure.
    play(seedName(GetParam()), note_life::eventsOfSeed(GetParam(), kEventsPerSeed), true);
}

INSTANTIATE_TEST_SUITE_P(CI, NoteLifeSeed, ::testing::ValuesIn(ciSeeds()),
                         [](const ::testing::TestParamInfo<std::uint32_t>& info) {
                             // Each case is named by its seed, so a failing seed can be found and
                             // replayed by its number.
                             return std::to_string(info.param);
                         });

class NoteLifeRow : public ::testing::TestWithParam<note_life::FixedRow> {};

TEST_P(NoteLifeRow, KeepsEveryRuleAfterEveryEvent) {
    // Collects every rule outside the row's set to skip. With rules 1 to 4 and a row holding {2},
    // rules 1, 3 and 4 are skipped.
    std::set<int> others;
    for (const note_life::Rule& rule : note_life::rules()) {
        if (!GetParam().rules.contains(rule.number)) {
            others.insert(rule.number);
        }
    }
    play(std::string("row ") + GetParam().name + " (" + GetParam().loss + ")", GetParam().events, true,
         others);
}

INSTANTIATE_TEST_SUITE_P(Fixed, NoteLifeRow, ::testing::ValuesIn(note_life::fixedRows()),
                         [](const ::testing::TestParamInfo<note_life::FixedRow>& info) {
                             // Row names become test names, so each must be a name gtest accepts.
                             return info.param.name;
                         });

// ----- The search, by hand (scripts/search-note-life)

std::set<int> skippedRules() {
    std::set<int> skipped;
    // A list such as "3,5" skips rules 3 and 5. atoi turns an item that is no number into 0.
    if (const char* list = std::getenv("NOTE_LIFE_SKIP_RULES")) {
        std::istringstream in(list);
        for (std::string rule; std::getline(in, rule, ',');) {
            skipped.insert(std::atoi(rule.c_str()));
        }
    }
    return skipped;
}

// The run NOTE_LIFE_RUN writes out, one event a ";": its kind's number,
// amount and choice, as "0 3 8;16 1 0" (to make a failing seed's run shorter
// by hand before it becomes a fixed row).
std::vector<Event> writtenRun(const char* written) {
    std::vector<Event> run;
    std::istringstream in(written);
    for (std::string item; std::getline(in, item, ';');) {
        std::istringstream fields(item);
        int kind = 0;
        Event event;
        // An item that lacks three integers, or whose kind is out of range, is dropped without a
        // word. "0 3 8;16 1 0" gives two events when both kinds are in range.
        if (fields >> kind >> event.amount >> event.choice && kind >= 0 && kind < note_life::kEventKinds) {
            event.kind = Kind(kind);
            run.push_back(event);
        }
    }
    return run;
}

// Plays seeds from NOTE_LIFE_FIRST on, NOTE_LIFE_SEEDS of them or for
// NOTE_LIFE_FOR seconds, and prints each failing seed with its events,
// shortest first. With NOTE_LIFE_SEED, plays that seed alone; with
// NOTE_LIFE_RUN, the run it writes out.
TEST(NoteLifeSearch, DISABLED_Search) {
    // Gives the fallback for an unset variable. atol gives 0 for a value that is no number.
    const auto number = [](const char* name, long fallback) {
        const char* value = std::getenv(name);
        return value != nullptr ? std::atol(value) : fallback;
    };
    const std::set<int> skipped = skippedRules();
    // NOTE_LIFE_RUN wins over NOTE_LIFE_SEED, and either wins over the range search below.
    if (const char* written = std::getenv("NOTE_LIFE_RUN")) {
        const std::vector<Event> run = writtenRun(written);
        std::cout << "the run written out, each event with the time it took:\n";
        const std::optional<Breach> breach = play("run", run, false, skipped, &std::cout);
        std::cout << (breach ? breach->message : "keeps every rule\n") << std::endl;
        return;
    }
    const int events = int(number("NOTE_LIFE_EVENTS", kEventsPerSeed));
    if (std::getenv("NOTE_LIFE_SEED") != nullptr) {
        const auto seed = std::uint32_t(number("NOTE_LIFE_SEED", 0));
        const std::vector<Event> run = note_life::eventsOfSeed(seed, events);
        std::cout << seedName(seed) << ", each event with the time it took:\n";
        const std::optional<Breach> breach = play(seedName(seed), run, false, skipped, &std::cout);
        std::cout << (breach ? breach->message : "keeps every rule\n") << std::endl;
        return;
    }
    // Seeds from 1000 on by default.
    const long first = number("NOTE_LIFE_FIRST", 1000);
    const long count = number("NOTE_LIFE_SEEDS", 0);
    const long seconds = number("NOTE_LIFE_FOR", 0);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    std::vector<Breach> found;
    long played = 0;
    long eventsPlayed = 0;
    // A positive NOTE_LIFE_SEEDS bounds the loop by count. Otherwise it runs by time. With both
    // variables unset, until is already past, so no seed plays.
    for (long seed = first; count > 0 ? played < count : std::chrono::steady_clock::now() < until; ++seed) {
        const std::vector<Event> run = note_life::eventsOfSeed(std::uint32_t(seed), events);
        const std::optional<Breach> breach = play(seedName(std::uint32_t(seed)), run, false, skipped);
        ++played;
        // A failing seed adds only the events up to its breach, since play stopped there.
        eventsPlayed += long(breach ? breach->step : run.size());
        if (breach) {
            std::cout << "FAIL " << seedName(std::uint32_t(seed)) << " at step " << breach->step << " (rule "
                      << breach->rule << ")" << std::endl;
            found.push_back(*breach);
        }
    }
    // Shortest first, as these are the easiest runs to cut down by hand. The stable sort keeps
    // seed order among breaches at the same step.
    std::stable_sort(found.begin(), found.end(),
                     [](const Breach& a, const Breach& b) { return a.step < b.step; });
    std::cout << "\nplayed " << played << " seeds from " << first << ", " << eventsPlayed << " events; "
              << found.size() << " failed\n";
    for (const Breach& breach : found) {
        std::cout << "\n" << breach.message;
    }
    std::cout << std::endl;
}

}  // namespace
