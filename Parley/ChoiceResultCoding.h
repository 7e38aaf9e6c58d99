#pragma once

#include <string>
#include <vector>

#include "Parley/JsonCoding.h"

namespace parley::detail {

// The members that chat answers, chat events and completion answers share, in
// the order they are written: "id", "object", "created", "model", "choices".
template <class R>
void readChoiceResult(R& result, const json::ObjectReader& reader) {
    result.id = reader.required<std::string>("id");
    result.object = reader.required<std::string>("object");
    result.created = reader.required<double>("created");
    result.model = reader.required<std::string>("model");
    result.choices = reader.required<std::vector<typename R::Choice>>("choices");
}

template <class R>
void writeChoiceResult(const R& result, json::ObjectWriter& writer) {
    writer.required("id", result.id);
    writer.required("object", result.object);
    writer.required("created", result.created);
    writer.required("model", result.model);
    writer.required("choices", result.choices);
}

}  // namespace parley::detail
