#include "Platform/Text/RichTextImport.h"

#include <QStandardPaths>
#include <QTextDocument>
#include <chrono>

#include "Platform/Foundation/Process.h"

namespace platform {

namespace {

// Far more than a clipboard's worth of RTF takes; a converter that hangs
// must not hold the caller (the clipboard hot key) for long.
constexpr std::chrono::seconds kConversionLimit{10};

}  // namespace

QString plainTextOfHtml(const QString& html) {
    QTextDocument document;
    document.setHtml(html);
    QString text = document.toPlainText();
    // A picture stands in the document as an object mark, which no reader sees.
    text.remove(QChar(QChar::ObjectReplacementCharacter));
    return text;
}

std::optional<QString> plainTextOfRtf(const QByteArray& rtf) {
    const QString converter = QStandardPaths::findExecutable(QStringLiteral("unrtf"));
    if (converter.isEmpty()) {
        return std::nullopt;
    }
    ProcessOptions options;
    options.timeout = kConversionLimit;
    // Its complaints about unknown control words are no concern of the user's.
    options.captureErrors = true;
    const auto result = runProcess(converter.toStdString(), {"--html"},
                                   std::string_view(rtf.constData(), std::size_t(rtf.size())), options);
    if (!result || result->end != ProcessEnd::Exited || result->status != 0) {
        return std::nullopt;
    }
    QString text = plainTextOfHtml(QString::fromUtf8(result->output));
    // The converter writes every paragraph's end mark as a line break, the
    // last one too, where HTML paragraphs end without one.
    if (text.endsWith(u'\n')) {
        text.chop(1);
    }
    return text;
}

}  // namespace platform
