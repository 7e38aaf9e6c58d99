#include "Application/Commands/UrlExtensions.h"

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Http.h"
#include "Platform/Text/FileType.h"

namespace scrivloom {

// Only the path's extension decides, whatever the scheme, so a dropped web
// address to a picture counts as an image just as a local file does.
bool isImage(const QUrl& url) {
    return platform::isImageFile(url.path());
}

bool isAudioVisual(const QUrl& url) {
    return platform::isAudioVisualFile(url.path());
}

void fetchData(const QUrl& url, std::function<void(std::optional<QByteArray>)> completion) {
    const std::string address = url.toString(QUrl::FullyEncoded).toStdString();
    platform::Dispatch::global().async([address, completion = std::move(completion)] {
        const platform::Http::Response response = platform::Http::get(address);
        if (!completion) {
            return;
        }
        // An error page is not the resource that was asked for.
        if (!response.ok()) {
            completion(std::nullopt);
            return;
        }
        completion(
            QByteArray(reinterpret_cast<const char*>(response.body.data()), qsizetype(response.body.size())));
    });
}

}  // namespace scrivloom
