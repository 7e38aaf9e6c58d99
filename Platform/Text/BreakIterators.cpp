#include "Platform/Text/BreakIterators.h"

#include <unicode/utext.h>

#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace platform {

namespace {

icu::BreakIterator* createPrototype(BreakKind kind, const icu::Locale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    icu::BreakIterator* iterator = nullptr;
    switch (kind) {
        case BreakKind::Character:
            iterator = icu::BreakIterator::createCharacterInstance(locale, status);
            break;
        case BreakKind::Word:
            iterator = icu::BreakIterator::createWordInstance(locale, status);
            break;
        case BreakKind::Sentence:
            iterator = icu::BreakIterator::createSentenceInstance(locale, status);
            break;
    }
    if (U_FAILURE(status)) {
        delete iterator;
        return nullptr;
    }
    return iterator;
}

// Prototypes are only ever cloned, never iterated, so sharing them across
// threads under the lock is safe; each caller gets its own clone. The cache is
// never destroyed: a worker thread may still be measuring text while the
// process runs its exit handlers.
std::unique_ptr<icu::BreakIterator> clonePrototype(BreakKind kind, const icu::Locale& locale) {
    static auto* lockStorage = new std::mutex;
    static auto* prototypeStorage =
        new std::map<std::pair<BreakKind, std::string>, std::unique_ptr<icu::BreakIterator>>;
    std::mutex& lock = *lockStorage;
    auto& prototypes = *prototypeStorage;
    // Grapheme clusters do not depend on the locale; one prototype serves all.
    const std::string key = kind == BreakKind::Character ? std::string() : std::string(locale.getName());
    std::lock_guard guard(lock);
    auto& prototype = prototypes[{kind, key}];
    if (!prototype) {
        prototype.reset(
            createPrototype(kind, kind == BreakKind::Character ? icu::Locale::getRoot() : locale));
    }
    return prototype ? std::unique_ptr<icu::BreakIterator>(prototype->clone()) : nullptr;
}

}  // namespace

std::unique_ptr<icu::BreakIterator> makeBreakIterator(BreakKind kind, QStringView text) {
    auto iterator = clonePrototype(kind, icu::Locale::getDefault());
    if (!iterator) {
        return nullptr;
    }
    UErrorCode status = U_ZERO_ERROR;
    UText utext = UTEXT_INITIALIZER;
    // A UText straight over the QString's code units: no copy of the text.
    utext_openUChars(&utext, text.utf16(), static_cast<int64_t>(text.size()), &status);
    iterator->setText(&utext, status);  // keeps its own shallow clone of the UText
    utext_close(&utext);
    return U_SUCCESS(status) ? std::move(iterator) : nullptr;
}

}  // namespace platform
