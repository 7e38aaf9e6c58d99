/*
 * Turns a seed into a reproducible list of events for randomised note tests. Each event's kind is
 * drawn by weight from the kKinds table, and its amount and choice are drawn from that row's
 * inclusive ranges. Events can also be rendered as readable lines for reporting a failing run. A
 * fixed order of draws per event (kind, then amount, then choice) from one std::mt19937 means the
 * same seed and count give the same list with the same standard library.
 */
#include "tests/Application/NoteLife/NoteLifeEvents.h"

#include <array>
#include <random>
#include <sstream>

namespace note_life {
namespace {

using Kind = Event::Kind;

// One row per event kind: its printed name, its relative frequency and the inclusive ranges for
// the event's two numbers.
struct KindInfo {
    // infoOf looks a row up by the kind's enum value, so each row must sit at its kind's index.
    Kind kind;
    const char* name;
    // How often a seed draws it, against the others.
    int weight;
    // The ranges `amount` and `choice` are drawn from.
    int leastAmount, mostAmount, leastChoice, mostChoice;
};

// Typing and the other machine come most, as in a day of use; what ends the
// process least, so that runs go on long enough to meet it afterwards.
constexpr std::array<KindInfo, kEventKinds> kKinds = {{
    {Kind::Type, "type", 30, 1, 4, 5, 15},
    {Kind::Wait, "wait", 10, 1, 8, 0, 0},
    {Kind::RemoteNewer, "other machine writes a newer text", 9, 1, 1, 0, 40},
    {Kind::RemoteMidway, "other machine writes a newer text, pulled up to its hand-over", 4, 1, 1, 0, 0},
    {Kind::RemoteOlder, "sync tool puts an older record back", 3, 1, 1, 0, 0},
    {Kind::RemoteSeveral, "other machine writes several texts in a row", 3, 2, 8, 0, 1},
    {Kind::RemoteDamaged, "record cut short, then mended", 3, 1, 4, 0, 20},
    {Kind::RemoteLink, "record becomes a link", 2, 1, 1, 0, 1},
    {Kind::RemoteOversize, "other machine writes a text too large", 2, 1, 1, 0, 0},
    {Kind::CommandBegin, "command starts", 4, 1, 1, 0, 5},
    {Kind::CommandEnd, "command ends", 4, 1, 1, 0, 0},
    {Kind::MenuCommand, "menu command runs", 3, 1, 1, 0, 2},
    {Kind::Prompt, "Prepend Lines With asks", 2, 1, 1, 0, 0},
    {Kind::PromptAnswer, "prompt answered", 2, 1, 1, 0, 1},
    {Kind::Undo, "undo", 4, 1, 1, 0, 0},
    {Kind::Redo, "redo", 3, 1, 1, 0, 0},
    {Kind::Hold, "rearranging begins", 3, 1, 1, 0, 0},
    {Kind::Release, "rearranging ends", 4, 1, 1, 0, 2},
    {Kind::Preview, "earlier text previewed", 2, 1, 1, 1, 4},
    {Kind::PreviewEnd, "preview ended", 2, 1, 1, 0, 0},
    {Kind::Restore, "earlier text restored", 1, 1, 1, 1, 4},
    {Kind::HandedFile, "file handed over", 2, 1, 1, 0, 3},
    {Kind::Dismiss, "notice dismissed", 6, 1, 1, 0, 0},
    {Kind::DiskFull, "note's folder full", 2, 1, 1, 0, 0},
    {Kind::DiskBack, "note's folder has room again", 2, 1, 1, 0, 0},
    {Kind::OversizeInPlace, "file too large put in the note's place", 1, 1, 1, 0, 0},
    {Kind::OversizeGone, "file too large taken away", 1, 1, 1, 0, 0},
    {Kind::Crash, "process ends", 2, 1, 1, 0, 0},
    {Kind::CrashAt, "process will end at a write", 3, 1, 3, 0, 14},
    {Kind::Quit, "quit asked", 3, 1, 1, 0, 3},
    {Kind::QuitAnswer, "quit's question answered", 3, 1, 1, 0, 2},
    {Kind::DisplayEnd, "display goes away", 1, 1, 1, 0, 0},
    {Kind::ServiceText, "text sent through --service text", 2, 1, 1, 0, 1},
    {Kind::Paste, "paste", 3, 1, 1, 0, 1},
    {Kind::FolderAway, "note's folder missing at a start, back at the next", 1, 1, 1, 0, 0},
}};

// Valid only while kKinds lists the kinds in enum order.
const KindInfo& infoOf(Kind kind) {
    return kKinds[std::size_t(kind)];
}

}  // namespace

// The weights sum to 132, so pick falls in 0..131. Trace: 0..29 selects Type, 30..39 Wait and
// 40..48 RemoteNewer. Reordering rows or draws changes every event a given seed produces. A count
// of zero or less gives an empty list.
std::vector<Event> eventsOfSeed(std::uint32_t seed, int count) {
    std::mt19937 random(seed);
    int total = 0;
    for (const KindInfo& info : kKinds) {
        total += info.weight;
    }
    std::vector<Event> events;
    for (int i = 0; i < count; ++i) {
        int pick = std::uniform_int_distribution<int>(0, total - 1)(random);
        // Because pick is always below the total, the loop always finds a row; this is only a
        // starting value.
        const KindInfo* chosen = &kKinds.front();
        for (const KindInfo& info : kKinds) {
            if (pick < info.weight) {
                chosen = &info;
                break;
            }
            pick -= info.weight;
        }
        Event event;
        event.kind = chosen->kind;
        // Ranges are inclusive; for Type, amount is 1..4 and choice 5..15.
        event.amount = std::uniform_int_distribution<int>(chosen->leastAmount, chosen->mostAmount)(random);
        event.choice = std::uniform_int_distribution<int>(chosen->leastChoice, chosen->mostChoice)(random);
        events.push_back(event);
    }
    return events;
}

std::string describe(const Event& event) {
    std::ostringstream out;
    // Gives, for example, "type (3, 7)".
    out << infoOf(event.kind).name << " (" << event.amount << ", " << event.choice << ")";
    return out.str();
}

// Numbers the lines from 1 and stops at upTo or the list's end, whichever comes first; an upTo of
// 0 gives an empty string.
std::string describe(const std::vector<Event>& events, std::size_t upTo) {
    std::ostringstream out;
    for (std::size_t i = 0; i < events.size() && i < upTo; ++i) {
        out << "  " << (i + 1) << ". " << describe(events[i]) << "\n";
    }
    return out.str();
}

}  // namespace note_life
