#include "Platform/AppKit/QtPasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "Platform/Text/RichTextImport.h"

namespace platform {

QtPasteboard::QtPasteboard() : changes_(std::make_shared<long>(0)) {
    // Counts changes made by other programs too; the counter outlives a
    // pasteboard object that is replaced while the clipboard still exists.
    std::weak_ptr<long> weak = changes_;
    QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, QGuiApplication::clipboard(),
                     [weak] {
                         if (auto changes = weak.lock()) {
                             ++*changes;
                         }
                     });
}

std::optional<QString> QtPasteboard::string() const {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (data == nullptr || !data->hasText()) {
        return std::nullopt;
    }
    return data->text();
}

std::optional<QString> QtPasteboard::richTextString() const {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (data == nullptr) {
        return std::nullopt;
    }
    if (data->hasHtml()) {
        return plainTextOfHtml(data->html());
    }
    // Word processors offer RTF under either name.
    for (const QString& format : {QStringLiteral("text/rtf"), QStringLiteral("application/rtf")}) {
        if (data->hasFormat(format)) {
            return plainTextOfRtf(data->data(format));
        }
    }
    return std::nullopt;
}

std::vector<QUrl> QtPasteboard::fileURLs() const {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    std::vector<QUrl> files;
    if (data == nullptr || !data->hasUrls()) {
        return files;
    }
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) {
            files.push_back(url);
        }
    }
    return files;
}

void QtPasteboard::setString(const QString& text) {
    // A fresh QMimeData holding only text replaces every format the
    // clipboard held before.
    auto* data = new QMimeData;
    data->setText(text);
    QGuiApplication::clipboard()->setMimeData(data);
}

void QtPasteboard::clearContents() {
    QGuiApplication::clipboard()->clear();
}

long QtPasteboard::changeCount() const {
    return *changes_;
}

}  // namespace platform
