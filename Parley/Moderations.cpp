/*
 * Maps the moderation request and answer onto JSON objects. Each decode reads fields by key
 * through an ObjectReader, and each encode writes the same keys through an ObjectWriter. The
 * answer nests: its "results" array holds CategoryResult objects, and each of those holds one
 * ModerationCategories of flags and one of scores.
 */
#include "Parley/Moderations.h"

namespace parley {

ModerationsQuery ModerationsQuery::decode(const json::ObjectReader& reader) {
    ModerationsQuery query;
    query.input = reader.required<std::string>("input");
    // Read with optional, so a body without "model" still decodes and leaves the field empty.
    query.model = reader.optional<std::string>("model");
    return query;
}

void ModerationsQuery::encode(json::ObjectWriter& writer) const {
    writer.required("input", input);
    writer.optional("model", model);
}

ModerationsResult::CategoryResult ModerationsResult::CategoryResult::decode(
    const json::ObjectReader& reader) {
    CategoryResult result;
    result.categories = reader.required<Categories>("categories");
    // The JSON key is snake case while the field is camel case; encode below must use the same
    // key.
    result.categoryScores = reader.required<CategoryScores>("category_scores");
    result.flagged = reader.required<bool>("flagged");
    return result;
}

void ModerationsResult::CategoryResult::encode(json::ObjectWriter& writer) const {
    writer.required("categories", categories);
    writer.required("category_scores", categoryScores);
    writer.required("flagged", flagged);
}

ModerationsResult ModerationsResult::decode(const json::ObjectReader& reader) {
    ModerationsResult result;
    result.id = reader.required<std::string>("id");
    result.model = reader.required<std::string>("model");
    // One CategoryResult per entry of the "results" array.
    result.results = reader.required<std::vector<CategoryResult>>("results");
    return result;
}

void ModerationsResult::encode(json::ObjectWriter& writer) const {
    writer.required("id", id);
    writer.required("model", model);
    writer.required("results", results);
}

}  // namespace parley
