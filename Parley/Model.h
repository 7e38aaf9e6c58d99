#pragma once

#include <string>
#include <vector>

#include "Parley/JsonCoding.h"

namespace parley {

// A model identifier of the service. Any text is accepted and sent unchanged:
// the client never checks an identifier against the names below.
using Model = std::string;

// The identifiers the service is known to offer, in the order in which models
// with the same leading words stand together.
namespace model {
inline const Model gpt4 = "gpt-4";
inline const Model gpt4_0314 = "gpt-4-0314";
inline const Model gpt4_32k = "gpt-4-32k";
inline const Model gpt4_32k_0314 = "gpt-4-32k-0314";
inline const Model gpt3_5Turbo = "gpt-3.5-turbo";
inline const Model gpt3_5Turbo0301 = "gpt-3.5-turbo-0301";
inline const Model textDavinci003 = "text-davinci-003";
inline const Model textDavinci002 = "text-davinci-002";
inline const Model textCurie001 = "text-curie-001";
inline const Model textBabbage001 = "text-babbage-001";
inline const Model textAda001 = "text-ada-001";
inline const Model textDavinci001 = "text-davinci-001";
inline const Model codeDavinciEdit001 = "code-davinci-edit-001";
inline const Model whisper1 = "whisper-1";
inline const Model davinci = "davinci";
inline const Model curie = "curie";
inline const Model babbage = "babbage";
inline const Model ada = "ada";
inline const Model textEmbeddingAda002 = "text-embedding-ada-002";
inline const Model textSearchAdaDoc001 = "text-search-ada-doc-001";
inline const Model textSearchBabbageDoc001 = "text-search-babbage-doc-001";
inline const Model textSearchBabbageQuery001 = "text-search-babbage-query-001";
inline const Model textModerationStable = "text-moderation-stable";
inline const Model textModerationLatest = "text-moderation-latest";
inline const Model textModeration001 = "text-moderation-001";
}  // namespace model

// Which model to look up. The lookup sends `model` as the last segment of the
// request path, so this JSON form never reaches the service.
struct ModelQuery {
    Model model;

    bool operator==(const ModelQuery&) const = default;
    static ModelQuery decode(const json::ObjectReader& reader);
    void encode(json::ObjectWriter& writer) const;
};

// One model as the service describes it; identified by `id`.
struct ModelResult {
    std::string id;
    std::string object;
    std::string ownedBy;  // "owned_by"

    bool operator==(const ModelResult&) const = default;
    static ModelResult decode(const json::ObjectReader& reader);
    void encode(json::ObjectWriter& writer) const;
};

// The list of models.
struct ModelsResult {
    std::vector<ModelResult> data;
    std::string object;

    bool operator==(const ModelsResult&) const = default;
    static ModelsResult decode(const json::ObjectReader& reader);
    void encode(json::ObjectWriter& writer) const;
};

}  // namespace parley
