#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace platform {

// Rich text as another program copies it (a browser's HTML, a word
// processor's RTF), read to the plain text a reader sees: paragraphs and
// line breaks become line feeds; formatting, pictures and the targets of
// links are dropped. Main thread or any other; nothing is shared.

// The text of `html`, read by Qt's rich-text import.
QString plainTextOfHtml(const QString& html);

// The text of `rtf`, converted by the "unrtf" program of the Debian package
// of that name (found in PATH) and then read as HTML. The last paragraph's
// own end mark gives no line feed. Nothing when the program is not
// installed, fails, or runs longer than a few seconds; blocks the caller
// while it runs.
std::optional<QString> plainTextOfRtf(const QByteArray& rtf);

}  // namespace platform
