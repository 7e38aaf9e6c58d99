#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Parley/JsonCoding.h"
#include "Parley/Model.h"

namespace parley {

// The body of a moderation request: "input" always, "model" only when given.
struct ModerationsQuery {
    std::string input;
    std::optional<Model> model = std::nullopt;

    static ModerationsQuery decode(const json::ObjectReader& reader);
    void encode(json::ObjectWriter& writer) const;
};

// One flag or score per content category, under the keys "hate",
// "hate/threatening", "self-harm", "sexual", "sexual/minors", "violence" and
// "violence/graphic", all required. Categories the service adds are dropped.
template <class T>
struct ModerationCategories {
    T hate{};
    T hateThreatening{};
    T selfHarm{};
    T sexual{};
    T sexualMinors{};
    T violence{};
    T violenceGraphic{};

    bool operator==(const ModerationCategories&) const = default;

    static ModerationCategories decode(const json::ObjectReader& reader) {
        ModerationCategories categories;
        categories.hate = reader.required<T>("hate");
        categories.hateThreatening = reader.required<T>("hate/threatening");
        categories.selfHarm = reader.required<T>("self-harm");
        categories.sexual = reader.required<T>("sexual");
        categories.sexualMinors = reader.required<T>("sexual/minors");
        categories.violence = reader.required<T>("violence");
        categories.violenceGraphic = reader.required<T>("violence/graphic");
        return categories;
    }

    void encode(json::ObjectWriter& writer) const {
        writer.required("hate", hate);
        writer.required("hate/threatening", hateThreatening);
        writer.required("self-harm", selfHarm);
        writer.required("sexual", sexual);
        writer.required("sexual/minors", sexualMinors);
        writer.required("violence", violence);
        writer.required("violence/graphic", violenceGraphic);
    }
};

// The moderation answer: per input one result with its flags, scores and an overall flag.
struct ModerationsResult {
    struct CategoryResult {
        using Categories = ModerationCategories<bool>;
        using CategoryScores = ModerationCategories<double>;

        Categories categories;
        CategoryScores categoryScores;  // "category_scores"
        bool flagged = false;

        bool operator==(const CategoryResult&) const = default;
        static CategoryResult decode(const json::ObjectReader& reader);
        void encode(json::ObjectWriter& writer) const;
    };

    std::string id;
    std::string model;
    std::vector<CategoryResult> results;

    bool operator==(const ModerationsResult&) const = default;
    static ModerationsResult decode(const json::ObjectReader& reader);
    void encode(json::ObjectWriter& writer) const;
};

}  // namespace parley
