/*
 * Maps the image-generation query and result to and from JSON through ObjectReader and
 * ObjectWriter; each decode reads the same keys its encode writes.
 */
#include "Parley/Images.h"

namespace parley {

ImagesQuery ImagesQuery::decode(const json::ObjectReader& reader) {
    ImagesQuery query;
    query.prompt = reader.required<std::string>("prompt");
    // n and size read as absent when missing or null, and they are written only when set.
    query.n = reader.optional<std::int64_t>("n");
    query.size = reader.optional<std::string>("size");
    return query;
}

void ImagesQuery::encode(json::ObjectWriter& writer) const {
    writer.required("prompt", prompt);
    writer.optional("n", n);
    writer.optional("size", size);
}

ImagesResult::URLResult ImagesResult::URLResult::decode(const json::ObjectReader& reader) {
    return {reader.required<std::string>("url")};
}

void ImagesResult::URLResult::encode(json::ObjectWriter& writer) const {
    writer.required("url", url);
}

ImagesResult ImagesResult::decode(const json::ObjectReader& reader) {
    ImagesResult result;
    // Any JSON number is accepted, whole or fractional.
    result.created = reader.required<double>("created");
    // Each entry must be an object with a string url; a null entry fails as valueNotFound at a
    // path such as data.1.
    result.data = reader.required<std::vector<URLResult>>("data");
    return result;
}

void ImagesResult::encode(json::ObjectWriter& writer) const {
    writer.required("created", created);
    writer.required("data", data);
}

}  // namespace parley
