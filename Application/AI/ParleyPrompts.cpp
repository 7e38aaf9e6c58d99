/*
 * Holds the fixed texts that ParleyWrapper::send places around the user's text. Each chat is the
 * system instruction, then one of these task prompts as a user message, then the text itself as a
 * second user message. Every task prompt ends in a colon, so the text reads as what follows it.
 * The freeform operation sends none of these.
 */
#include "Application/AI/ParleyPrompts.h"

namespace scrivloom::ParleyPrompts {

// Sent as the system message, ahead of every task prompt.
const QString kSystemInstruction = QStringLiteral("You are a helpful assistant");

// The prompt for summarize; it asks for at most 100 words.
const QString kSummarize = QStringLiteral(
    "Rewrite my text in a shorter summarized version with the same meaning. Make sure it has fewer "
    "characters and "
    "is no more than 100 words. Only give me the output and summarize the following text using the same "
    "concepts:");

// The prompt for improveWriting.
const QString kImprove = QStringLiteral(
    "Rewrite and output a better version of the given content while maintaining its meaning, structure, and "
    "format. Ensure that the output has the same number of characters as the original text. Do not include "
    "any "
    "additional information. Summarize the text using the concepts mentioned above. Please rephrase the "
    "following "
    "text in the same language style or dialect:");

// The prompt for fixSpellingAndGrammar.
const QString kSpelling = QStringLiteral(
    "I will provide you with written content, and you will revise it by correcting any spelling, syntax, or "
    "grammar errors in the text. Your task is to only correct mistakes, without making any changes to the "
    "original "
    "meaning or style. If the original text has no errors, simply output the original text without any "
    "changes. "
    "Keep the meaning and structure the same, and make sure that the revised content has the same number of "
    "words "
    "as the original text. You must not alter the structure or formatting in any way. Your task is to only "
    "provide "
    "me with the revised output and nothing else. Now, using the concepts above, rephrase the following "
    "text. "
    "Respond in the same language variety or dialect as the original text:");

// The prompt for explain.
const QString kExplain = QStringLiteral(
    "I will give you text content, and you will rewrite my text to say the same thing but in different "
    "words. "
    "Pretend you are explaining it to a middle school student who doesn't know much about the topic. Use "
    "examples "
    "and analogies if you need to. Only give me the new text and nothing else. Now, use those same ideas to "
    "explain "
    "the text I'm about to give you, using the same language as the original text:");

// Built anew for each call, so any language name works. translate("French") names French in "into
// French language" and again before the closing colon.
QString translate(const QString& language) {
    return QStringLiteral(
               "I will give you text content, and you will rewrite it and translate the text into ") +
           language +
           QStringLiteral(
               " language. Maintain the original meaning of the text without changing the original structure "
               "and "
               "formatting. Do not make any modifications to the outlined format. Provide only the rephrased "
               "output. Apply the above-mentioned concepts to translate the given text into ") +
           language + QStringLiteral(":");
}

}  // namespace scrivloom::ParleyPrompts
