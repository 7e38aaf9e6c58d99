/*
 * Maps the model lookup query and the single and listed model results to and from JSON through
 * ObjectReader and ObjectWriter. Every field is required, and keys are written in the order
 * listed.
 */
#include "Parley/Model.h"

namespace parley {

ModelQuery ModelQuery::decode(const json::ObjectReader& reader) {
    return {reader.required<std::string>("model")};
}

void ModelQuery::encode(json::ObjectWriter& writer) const {
    writer.required("model", model);
}

ModelResult ModelResult::decode(const json::ObjectReader& reader) {
    ModelResult result;
    result.id = reader.required<std::string>("id");
    result.object = reader.required<std::string>("object");
    // The member ownedBy travels under the key owned_by.
    result.ownedBy = reader.required<std::string>("owned_by");
    return result;
}

void ModelResult::encode(json::ObjectWriter& writer) const {
    writer.required("id", id);
    writer.required("object", object);
    writer.required("owned_by", ownedBy);
}

ModelsResult ModelsResult::decode(const json::ObjectReader& reader) {
    ModelsResult result;
    // Each entry must decode as a full ModelResult: one entry without id fails the whole list as
    // keyNotFound at a path such as data.2.
    result.data = reader.required<std::vector<ModelResult>>("data");
    result.object = reader.required<std::string>("object");
    return result;
}

void ModelsResult::encode(json::ObjectWriter& writer) const {
    writer.required("data", data);
    writer.required("object", object);
}

}  // namespace parley
