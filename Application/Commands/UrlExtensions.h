#pragma once

#include <QByteArray>
#include <QUrl>
#include <functional>
#include <optional>

// What a URL points at, and reading the resource behind it.
namespace scrivloom {

// True when the extension of the URL's path names an image type (by the
// shared MIME database); false for an extension with no known type.
bool isImage(const QUrl& url);
// True when the extension names a video, audio or other audio-visual type.
bool isAudioVisual(const QUrl& url);

// Reads the whole resource at `url` (a local file or an HTTP(S) address) on a
// global queue and calls `completion` once, on that global queue (not the
// main queue), with the bytes, or with nothing when reading fails.
void fetchData(const QUrl& url, std::function<void(std::optional<QByteArray>)> completion);

}  // namespace scrivloom
