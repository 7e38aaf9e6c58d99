#pragma once

#include <QString>
#include <cstdint>

namespace loombench {

// Markdown of about `bytes` bytes of UTF-8 that reads like notes: headings,
// paragraphs with emphasis, links and code spans, nested lists, quotes, code
// blocks and rules, with words drawn from a fixed pseudo-random sequence so
// every run makes the same text.
QString markdownCorpus(std::int64_t bytes);

}  // namespace loombench
