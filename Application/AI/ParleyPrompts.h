#pragma once

#include <QString>

namespace scrivloom::ParleyPrompts {

// The fixed texts of the AI commands, each one chat message as it is sent.
extern const QString kSystemInstruction;
extern const QString kSummarize;
extern const QString kImprove;
extern const QString kSpelling;
extern const QString kExplain;
// The translation prompt, which names `language` twice.
QString translate(const QString& language);

}  // namespace scrivloom::ParleyPrompts
