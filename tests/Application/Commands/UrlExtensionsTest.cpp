/*
 * Checks that isImage and isAudioVisual classify a URL by the extension of its last path segment,
 * and that fetchData reads a local file or an HTTP resource and hands the result to a completion
 * that runs off the main thread. Delivery records that single completion under a mutex. Its await
 * spins the main loop until the call count rises or 20 seconds pass. Each fetch test therefore
 * passes completion() to fetchData before calling await(), and reads data() and onMainThread()
 * only after that.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "Application/Commands/UrlExtensions.h"
#include "Platform/Foundation/Dispatch.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/TempDir.h"

namespace {

using scrivloom::fetchData;
using scrivloom::isAudioVisual;
using scrivloom::isImage;

// Three cases show what the extension check looks at. "PHOTO.JPG" shows that case does not matter.
// "folder.png/readme" shows that only the last segment counts. "cat.png?size=2" shows that a query
// does not hide the extension.
TEST(FileTypes, DecidedByThePathExtension) {
    struct Case {
        const char* url;
        bool image;
        bool audioVisual;
    };
    const Case cases[] = {
        {"file:///home/me/picture.png", true, false},
        {"file:///home/me/photo.jpeg", true, false},
        {"file:///home/me/PHOTO.JPG", true, false},
        {"file:///home/me/drawing.svg", true, false},
        {"file:///home/me/scan.tiff", true, false},
        {"file:///home/me/song.mp3", false, true},
        {"file:///home/me/voice.wav", false, true},
        {"file:///home/me/voice%20memo.m4a", false, true},
        {"file:///home/me/clip.mp4", false, true},
        {"file:///home/me/clip.mov", false, true},
        {"file:///home/me/film.mkv", false, true},
        {"file:///home/me/notes.txt", false, false},
        {"file:///home/me/paper.pdf", false, false},
        {"file:///home/me/no-extension", false, false},
        {"file:///home/me/unknown.qqqzzz", false, false},
        {"file:///home/me/folder.png/readme", false, false},
        {"https://example.com/photos/cat.png?size=2", true, false},
    };
    for (const auto& c : cases) {
        // Names the URL in any failure, since all cases share one loop.
        SCOPED_TRACE(c.url);
        const QUrl url(QString::fromUtf8(c.url));
        EXPECT_EQ(isImage(url), c.image);
        EXPECT_EQ(isAudioVisual(url), c.audioVisual);
    }
}

// Collects the one delivery of fetchData, which arrives on a global queue.
class Delivery {
public:
    // The lambda captures this, so the Delivery must outlive the fetch. It stores the data,
    // whether it ran on the main queue, and one more call.
    std::function<void(std::optional<QByteArray>)> completion() {
        return [this](std::optional<QByteArray> data) {
            std::lock_guard lock(mutex_);
            data_ = std::move(data);
            onMainThread_ = platform::Dispatch::main().isCurrent();
            ++calls_;
        };
    }
    bool await() {
        // Polls calls_ without taking the mutex, because calls_ is atomic. The returned bool is
        // asserted, so a delivery that never arrives fails the test instead of hanging it.
        return platform::MainLoop::runUntil([this] { return calls_.load() > 0; }, 20.0);
    }
    std::optional<QByteArray> data() const {
        std::lock_guard lock(mutex_);
        return data_;
    }
    bool onMainThread() const {
        std::lock_guard lock(mutex_);
        return onMainThread_;
    }
    int calls() const { return calls_.load(); }

private:
    mutable std::mutex mutex_;
    std::optional<QByteArray> data_;
    // Starts true, so EXPECT_FALSE(onMainThread()) can only pass once a delivery has really run
    // off the main queue.
    bool onMainThread_ = true;
    // Atomic because await reads it on the main thread while the completion writes it on another
    // queue.
    std::atomic<int> calls_{0};
};

TEST(FetchData, ReadsALocalFileOffTheMainThread) {
    support::TempDir dir;
    // The length is given explicitly so the embedded '\0' and '\xff' survive: 11 for "first
    // line\n", 1 for "\0", 6 for "binary", 1 for "\xff" and 5 for " tail" make 24.
    const std::string bytes("first line\n\0binary\xff tail", 24);
    support::writeFile(dir / "data.bin", bytes);
    Delivery delivery;

    fetchData(QUrl::fromLocalFile(QString::fromStdString((dir / "data.bin").string())),
              delivery.completion());

    ASSERT_TRUE(delivery.await());
    ASSERT_TRUE(delivery.data().has_value());
    EXPECT_EQ(*delivery.data(), QByteArray(bytes.data(), qsizetype(bytes.size())));
    EXPECT_FALSE(delivery.onMainThread());
    // Runs anything still queued for the main queue, so a second, late delivery would be counted
    // before calls is checked against 1.
    platform::Dispatch::drainMain();
    EXPECT_EQ(delivery.calls(), 1);
}

TEST(FetchData, AMissingFileGivesNothing) {
    support::TempDir dir;
    Delivery delivery;

    fetchData(QUrl::fromLocalFile(QString::fromStdString((dir / "absent.txt").string())),
              delivery.completion());

    ASSERT_TRUE(delivery.await());
    EXPECT_EQ(delivery.data(), std::nullopt);
}

TEST(FetchData, ReadsAnHttpResourceAndRefusesAnErrorPage) {
    support::LocalHttpServer server;
    server.setHandler("/note.txt", support::LocalHttpServer::Reply{200, {}, "served text"});
    // A 404 reply still has a body; the fetch must deliver nullopt rather than "not here".
    server.setHandler("/gone", support::LocalHttpServer::Reply{404, {}, "not here"});

    Delivery found;
    fetchData(QUrl(QString::fromStdString(server.url("/note.txt"))), found.completion());
    ASSERT_TRUE(found.await());
    EXPECT_EQ(found.data(), QByteArray("served text"));
    EXPECT_FALSE(found.onMainThread());

    Delivery missing;
    fetchData(QUrl(QString::fromStdString(server.url("/gone"))), missing.completion());
    ASSERT_TRUE(missing.await());
    EXPECT_EQ(missing.data(), std::nullopt);
    // Each fetch made exactly one request to the server.
    EXPECT_EQ(server.requestCount(), 2u);
}

}  // namespace
