#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Parley/JsonCoding.h"

namespace parley {

// The body of an image-generation request: "prompt" always, "n" and "size"
// only when given. `size` is the service's own spelling, sent unchanged.
struct ImagesQuery {
    std::string prompt;
    std::optional<std::int64_t> n = std::nullopt;
    std::optional<std::string> size = std::nullopt;

    static ImagesQuery decode(const json::ObjectReader& reader);
    void encode(json::ObjectWriter& writer) const;
};

// The time of creation and one address per generated image.
struct ImagesResult {
    struct URLResult {
        std::string url;

        bool operator==(const URLResult&) const = default;
        static URLResult decode(const json::ObjectReader& reader);
        void encode(json::ObjectWriter& writer) const;
    };

    double created = 0;
    std::vector<URLResult> data;

    bool operator==(const ImagesResult&) const = default;
    static ImagesResult decode(const json::ObjectReader& reader);
    void encode(json::ObjectWriter& writer) const;
};

}  // namespace parley
