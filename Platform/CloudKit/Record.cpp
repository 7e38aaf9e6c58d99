/*
 * Asset::owning gives an asset a shared lease whose deleter removes the file. Every copy of the
 * asset shares that lease, so the file goes when the last copy does. Record fields are a map keyed
 * by name.
 */
#include "Platform/CloudKit/Record.h"

#include <system_error>

namespace platform::cloudkit {

Asset Asset::owning(std::filesystem::path fileURL) {
    Asset asset(fileURL);
    // Even with a null pointer, the deleter runs once the last owner is released.
    asset.lease_ = std::shared_ptr<const void>(nullptr, [file = std::move(fileURL)](const void*) {
        // Errors are ignored, so a file already gone is no failure.
        std::error_code ignored;
        std::filesystem::remove(file, ignored);
    });
    return asset;
}

const FieldValue* Record::objectForKey(const std::string& key) const {
    const auto found = fields_.find(key);
    return found == fields_.end() ? nullptr : &found->second;
}

void Record::setObject(const std::string& key, FieldValue value) {
    fields_.insert_or_assign(key, std::move(value));
}

void Record::removeObject(const std::string& key) {
    // Erasing a key that is absent does nothing.
    fields_.erase(key);
}

}  // namespace platform::cloudkit
