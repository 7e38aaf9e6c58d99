/*
 * Keeps attributed text as a QString plus a vector of runs whose ranges tile the text in order,
 * with no gaps. Readers find a run by binary search on run starts. Writers first split runs at the
 * edges of the affected range with splitAt, then change or replace the runs between, then call
 * coalesce, which drops empty runs, joins equal neighbours and rebuilds every location from the
 * lengths. Each edit therefore ends with contiguous runs and no two equal neighbours.
 */
#include "Platform/Text/AttributedString.h"

#include <QtGlobal>
#include <algorithm>
#include <utility>

namespace platform {

// An empty text gets no run at all, so the given attributes are dropped; an empty runs_ goes with
// length zero.
AttributedString::AttributedString(QString text, AttributeDictionary attributes) : text_(std::move(text)) {
    if (!text_.isEmpty()) {
        runs_.push_back({{0, text_.size()}, std::move(attributes)});
    }
}

void AttributedString::checkRange(TextRange range) const {
    // An empty range at the very end, with location equal to length, passes; only negative or
    // past-the-end values are fatal.
    if (range.location < 0 || range.length < 0 || range.end() > text_.size()) {
        qFatal("Range {%lld, %lld} out of bounds; string length %lld", static_cast<long long>(range.location),
               static_cast<long long>(range.length), static_cast<long long>(text_.size()));
    }
}

std::size_t AttributedString::runIndexAt(qsizetype index) const {
    if (index < 0 || index >= text_.size()) {
        qFatal("Index %lld out of bounds; string length %lld", static_cast<long long>(index),
               static_cast<long long>(text_.size()));
    }
    // upper_bound finds the first run that starts after index, and the run before it holds index:
    // with runs at 0, 4 and 9 and index 5, it lands on the run at 9 and the result is 1.
    const auto found =
        std::upper_bound(runs_.begin(), runs_.end(), index,
                         [](qsizetype value, const Run& run) { return value < run.range.location; });
    return static_cast<std::size_t>(found - runs_.begin()) - 1;
}

const AttributeDictionary& AttributedString::attributes(qsizetype index, TextRange* effectiveRange) const {
    const Run& run = runs_[runIndexAt(index)];
    if (effectiveRange) {
        *effectiveRange = run.range;
    }
    return run.attributes;
}

const AttributeValue* AttributedString::attribute(const AttributeName& name, qsizetype index,
                                                  TextRange* effectiveRange) const {
    const std::size_t at = runIndexAt(index);
    const AttributeValue* value = findAttribute(runs_[at].attributes, name);
    if (effectiveRange) {
        // The stretch with this one value may span several runs that differ in other attributes.
        std::size_t first = at;
        while (first > 0) {
            const AttributeValue* before = findAttribute(runs_[first - 1].attributes, name);
            // A value absent on one side and present on the other ends the stretch, as does a
            // different value; runs that both lack it belong to one stretch.
            if ((before == nullptr) != (value == nullptr) || (before && !(*before == *value))) {
                break;
            }
            --first;
        }
        std::size_t last = at;
        while (last + 1 < runs_.size()) {
            const AttributeValue* after = findAttribute(runs_[last + 1].attributes, name);
            if ((after == nullptr) != (value == nullptr) || (after && !(*after == *value))) {
                break;
            }
            ++last;
        }
        *effectiveRange = {runs_[first].range.location,
                           runs_[last].range.end() - runs_[first].range.location};
    }
    return value;
}

void AttributedString::enumerateAttributes(
    TextRange range,
    const std::function<void(const AttributeDictionary&, TextRange, bool& stop)>& visit) const {
    checkRange(range);
    // This return is needed because runIndexAt would reject a location equal to the length.
    if (range.length == 0) {
        return;
    }
    bool stop = false;
    for (std::size_t i = runIndexAt(range.location); i < runs_.size() && !stop; ++i) {
        const Run& run = runs_[i];
        if (run.range.location >= range.end()) {
            break;
        }
        const qsizetype start = std::max(run.range.location, range.location);
        const qsizetype end = std::min(run.range.end(), range.end());
        visit(run.attributes, {start, end - start}, stop);
    }
}

void AttributedString::enumerateAttribute(
    const AttributeName& name, TextRange range,
    const std::function<void(const AttributeValue*, TextRange, bool& stop)>& visit) const {
    checkRange(range);
    bool stop = false;
    qsizetype position = range.location;
    // Each step jumps to the end of the stretch of one value, clipped to range, so the stretches
    // never overlap and cover range in order.
    while (position < range.end() && !stop) {
        TextRange effective;
        const AttributeValue* value = attribute(name, position, &effective);
        const qsizetype end = std::min(effective.end(), range.end());
        visit(value, {position, end - position}, stop);
        position = end;
    }
}

AttributedString AttributedString::attributedSubstring(TextRange range) const {
    checkRange(range);
    AttributedString result;
    result.text_ = text_.mid(range.location, range.length);
    enumerateAttributes(range, [&](const AttributeDictionary& attributes, TextRange part, bool&) {
        // Parts arrive in order and clipped, so shifting each by range.location gives runs that
        // tile the substring from 0; source neighbours already differ, so no joining is needed.
        result.runs_.push_back({{part.location - range.location, part.length}, attributes});
    });
    return result;
}

std::size_t AttributedString::splitAt(qsizetype index) {
    // Past the end there is nothing to split; returning the run count lets a loop from first to it
    // reach the last run.
    if (index >= text_.size()) {
        return runs_.size();
    }
    const std::size_t at = runIndexAt(index);
    Run& run = runs_[at];
    if (run.range.location == index) {
        return at;
    }
    // The run is cut in two with the same attributes: {2, 6} split at 5 becomes {2, 3} and {5, 3}.
    Run tail{{index, run.range.end() - index}, run.attributes};
    run.range.length = index - run.range.location;
    runs_.insert(runs_.begin() + static_cast<std::ptrdiff_t>(at) + 1, std::move(tail));
    return at + 1;
}

void AttributedString::renumber(std::size_t fromRun) {
    // Locations are rebuilt from lengths alone, so callers need only keep the lengths right.
    qsizetype location = fromRun == 0 ? 0 : runs_[fromRun - 1].range.end();
    for (std::size_t i = fromRun; i < runs_.size(); ++i) {
        runs_[i].range.location = location;
        location += runs_[i].range.length;
    }
}

void AttributedString::coalesce() {
    std::vector<Run> joined;
    joined.reserve(runs_.size());
    for (Run& run : runs_) {
        if (run.range.length == 0) {
            continue;
        }
        if (!joined.empty() && joined.back().attributes == run.attributes) {
            joined.back().range.length += run.range.length;
        } else {
            joined.push_back(std::move(run));
        }
    }
    runs_ = std::move(joined);
    // After replaceCharacters the inserted runs still hold locations from their own string and
    // later runs hold old ones; renumbering puts them right.
    renumber(0);
}

void AttributedString::changeAttributes(TextRange range,
                                        const std::function<void(AttributeDictionary&)>& change) {
    checkRange(range);
    if (range.length == 0) {
        return;
    }
    // The start is split first because that split may insert a run; the end's index, found
    // afterwards, already counts it.
    const std::size_t first = splitAt(range.location);
    const std::size_t last = splitAt(range.end());
    for (std::size_t i = first; i < last; ++i) {
        change(runs_[i].attributes);
    }
    // Changed runs may now equal a neighbour, for instance after setting the attributes they
    // already had, so runs are joined again.
    coalesce();
}

void AttributedString::setAttributes(const AttributeDictionary& attributes, TextRange range) {
    changeAttributes(range, [&](AttributeDictionary& existing) { existing = attributes; });
}

void AttributedString::addAttribute(const AttributeName& name, const AttributeValue& value, TextRange range) {
    changeAttributes(range, [&](AttributeDictionary& existing) { existing.insert_or_assign(name, value); });
}

void AttributedString::addAttributes(const AttributeDictionary& attributes, TextRange range) {
    changeAttributes(range, [&](AttributeDictionary& existing) {
        for (const auto& [name, value] : attributes) {
            existing.insert_or_assign(name, value);
        }
    });
}

void AttributedString::removeAttribute(const AttributeName& name, TextRange range) {
    changeAttributes(range, [&](AttributeDictionary& existing) { existing.erase(name); });
}

void AttributedString::append(const AttributedString& other) {
    if (other.isEmpty()) {
        return;
    }
    const qsizetype offset = text_.size();
    text_ += other.text_;
    for (const Run& run : other.runs_) {
        // The first appended run may join the last existing one; it continues the current end, so
        // no location needs fixing.
        if (!runs_.empty() && runs_.back().attributes == run.attributes) {
            runs_.back().range.length += run.range.length;
        } else {
            runs_.push_back({{run.range.location + offset, run.range.length}, run.attributes});
        }
    }
}

void AttributedString::append(const QString& text, const AttributeDictionary& attributes) {
    append(AttributedString(text, attributes));
}

void AttributedString::insert(const AttributedString& other, qsizetype index) {
    replaceCharacters({index, 0}, other);
}

void AttributedString::replaceCharacters(TextRange range, const QString& text) {
    checkRange(range);
    AttributeDictionary attributes;
    if (range.length > 0) {
        attributes = this->attributes(range.location);
    } else if (range.location > 0) {
        attributes = this->attributes(range.location - 1);
    } else if (!text_.isEmpty()) {
        attributes = this->attributes(0);
    }
    replaceCharacters(range, AttributedString(text, std::move(attributes)));
}

void AttributedString::replaceCharacters(TextRange range, const AttributedString& other) {
    checkRange(range);
    // An edit at the end is an append, which joins the first new run to the last old one without a
    // full coalesce.
    if (range.location == text_.size()) {
        append(other);
        return;
    }
    const std::size_t first = splitAt(range.location);
    const std::size_t last = splitAt(range.end());
    // The runs between the split points are replaced by the other string's runs, whose locations
    // stay relative to its start until coalesce renumbers them.
    runs_.erase(runs_.begin() + static_cast<std::ptrdiff_t>(first),
                runs_.begin() + static_cast<std::ptrdiff_t>(last));
    runs_.insert(runs_.begin() + static_cast<std::ptrdiff_t>(first), other.runs_.begin(), other.runs_.end());
    text_.replace(range.location, range.length, other.text_);
    coalesce();
}

void AttributedString::deleteCharacters(TextRange range) {
    replaceCharacters(range, AttributedString());
}

bool AttributedString::operator==(const AttributedString& other) const {
    if (text_ != other.text_ || runs_.size() != other.runs_.size()) {
        return false;
    }
    for (std::size_t i = 0; i < runs_.size(); ++i) {
        if (!(runs_[i].range == other.runs_[i].range) || runs_[i].attributes != other.runs_[i].attributes) {
            return false;
        }
    }
    return true;
}

}  // namespace platform
