#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Parley/JsonCoding.h"
#include "Parley/Model.h"
#include "Parley/TokenUsage.h"

namespace parley {

// The body of an edit request. Its keys are the field names themselves
// ("topP", not "top_p"); "model" and "instruction" are always written.
struct EditsQuery {
    Model model;
    std::optional<std::string> input = std::nullopt;
    std::string instruction;
    std::optional<std::int64_t> n = std::nullopt;
    std::optional<double> temperature = std::nullopt;
    std::optional<double> topP = std::nullopt;

    static EditsQuery decode(const json::ObjectReader& reader);
    void encode(json::ObjectWriter& writer) const;
};

// The answer of an edit request; every key is required, "usage" included.
struct EditsResult {
    struct Choice {
        std::string text;
        std::int64_t index = 0;

        bool operator==(const Choice&) const = default;
        static Choice decode(const json::ObjectReader& reader);
        void encode(json::ObjectWriter& writer) const;
    };
    using Usage = TokenUsage;

    std::string object;
    double created = 0;
    std::vector<Choice> choices;
    Usage usage;

    bool operator==(const EditsResult&) const = default;
    static EditsResult decode(const json::ObjectReader& reader);
    void encode(json::ObjectWriter& writer) const;
};

}  // namespace parley
