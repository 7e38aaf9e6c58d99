/*
 * Runs one Transform on the command's text: inline for short AtOnce texts, through
 * completeInBackground otherwise, with success following whether a result came back.
 */
#include "Application/Commands/TransformCommand.h"

#include "Application/Commands/Completing.h"

namespace scrivloom {

TransformCommand::TransformCommand(QString title, Transform transform, TransformPlace place)
    : title_(std::move(title)), transform_(std::move(transform)), place_(place) {}

QString TransformCommand::name() const {
    return title_;
}

void TransformCommand::run(Completion completion) {
    willRun();
    // A text of exactly kAtOnceLength (65536 units) already goes to the background.
    if (place_ == TransformPlace::InBackground || text.size() >= kAtOnceLength) {
        completeInBackground(text, std::move(completion), transform_);
        return;
    }
    std::optional<QString> result = transform_(text);
    const bool success = result.has_value();
    complete(completion, std::move(result), success);
}

}  // namespace scrivloom
