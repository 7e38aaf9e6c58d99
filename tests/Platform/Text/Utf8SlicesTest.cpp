#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QString>
#include <chrono>
#include <iterator>
#include <random>
#include <thread>
#include <vector>

#include "Platform/Text/Utf8.h"
#include "Platform/Text/Utf8Slices.h"
#include "tests/support/TempDir.h"

namespace {

// Texts of several slices of units of every UTF-8 length, CR LF, pairs and
// unpaired surrogates, with a pair or a lone surrogate put across each slice end.
std::vector<QString> longTexts() {
    const std::vector<QString> pieces = {
        QStringLiteral("abc"),  QStringLiteral("\r\n"), QString::fromUtf8("é"), QString::fromUtf8("€"),
        QString::fromUtf8("😀"), QString(QChar(0xD800)), QString(QChar(0xDC00)), QStringLiteral("z")};
    constexpr qsizetype kSlice = 32768;
    std::mt19937 random(99);
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
    std::vector<QString> texts;
    for (int round = 0; round < 24; ++round) {
        QString text;
        while (text.size() < 3 * kSlice + round) {
            text += pieces[pick(random)];
        }
        for (const qsizetype end : {kSlice, 2 * kSlice}) {
            const QString across = round % 2 ? QString::fromUtf8("😀") : QString(QChar(0xD83D)) + QChar('x');
            text.replace(end - 2 + round % 4, 2, across);
        }
        if (round % 3 == 0) {
            text += QChar(0xD83D);  // a pair cut off at the very end
        }
        texts.push_back(text);
    }
    texts.push_back(QString());
    return texts;
}

TEST(Utf8Slices, AddUpToTheWholeTextsUtf8) {
    for (const QString& text : longTexts()) {
        const QByteArray whole = text.toUtf8();
        QByteArray sliced;
        platform::forEachUtf8Slice(text, [&](QByteArrayView bytes) { sliced += bytes; });
        ASSERT_TRUE(sliced == whole) << "text of " << text.size() << " units";
        EXPECT_EQ(platform::utf8Size(text), std::size_t(whole.size()));
    }
}

TEST(Utf8Slices, WriteAndCountTheSameBytesAsToUtf8) {
    for (const QString& text : longTexts()) {
        const QByteArray whole = text.toUtf8();
        QByteArray written(3 * text.size(), Qt::Uninitialized);
        written.truncate(qsizetype(platform::utf8Into(text, written.data())));
        ASSERT_TRUE(written == whole) << "text of " << text.size() << " units";
    }
}

TEST(Utf8Slices, WriteTheBytesOfToUtf8WhereverARunOfAsciiEnds) {
    // Runs of ASCII of every length up to a few blocks, each ended by a unit
    // of another UTF-8 length, a pair or a lone surrogate, so every kind of
    // unit falls at every offset of an eight-unit block. The result is
    // written into exactly its own length, with guard bytes after it that
    // must stay as they are.
    const QString enders[] = {QString::fromUtf8("\u00e9"),      QString::fromUtf8("\u07ff"),
                              QString::fromUtf8("\u20ac"),      QString::fromUtf8("\U0001F600"),
                              QString(QChar(0xD800)),           QString(QChar(0xDC00)),
                              QString::fromUtf8("\u00e9\u00ef")};
    std::mt19937 random(808);
    std::uniform_int_distribution<int> run(0, 40);
    std::uniform_int_distribution<std::size_t> ender(0, std::size(enders) - 1);
    constexpr qsizetype kGuard = 32;
    for (int round = 0; round < 500; ++round) {
        QString text;
        for (int pieces = round % 7; pieces > 0; --pieces) {
            text += QString(run(random), u'k');
            text += enders[ender(random)];
        }
        text += QString(run(random), u'q');
        const QByteArray expected = text.toUtf8();
        QByteArray written(expected.size() + kGuard, '#');
        ASSERT_EQ(platform::utf8Into(text, written.data()), std::size_t(expected.size()));
        ASSERT_TRUE(written.first(expected.size()) == expected) << "text of " << text.size() << " units";
        ASSERT_TRUE(written.sliced(expected.size()) == QByteArray(kGuard, '#'));
    }
}

TEST(Utf8Slices, CountLongRunsOfOneWidth) {
    // Runs far longer than a slice of a single UTF-8 length, and one with a
    // unit of each length every block, so every count a block adds is made
    // many thousand times in a row.
    const QString pieces[] = {QStringLiteral("a"), QString::fromUtf8("é"), QString::fromUtf8("€"),
                              QString::fromUtf8("😀"), QString::fromUtf8("ab\r\né€xyz")};
    for (const QString& piece : pieces) {
        const QString text = piece.repeated(400000 / piece.size() + 3);
        EXPECT_EQ(platform::utf8Size(text), std::size_t(text.toUtf8().size())) << text.left(12).toStdString();
    }
}

// The UTF-8 of every long text written between two bytes written the plain
// way, on any number of threads: the chunks land in order, after what was
// written before them.
TEST(Utf8Slices, WriteTheWholeTextsUtf8InOrderOnAnyNumberOfThreads) {
    const support::TempDir folder;
    const std::filesystem::path path = folder / "written";
    std::vector<QString> texts = longTexts();
    // Many more chunks than the threads keep in hand at once.
    QString veryLong;
    for (const QString& text : texts) {
        veryLong += text;
    }
    texts.push_back(veryLong);
    for (const std::size_t threads : {1, 2, 3, 8, 40}) {
        for (const QString& text : texts) {
            const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::write(fd, "<", 1), 1);
            ASSERT_TRUE(platform::writeUtf8(fd, text, threads));
            ASSERT_EQ(::write(fd, ">", 1), 1);
            ::close(fd);
            ASSERT_TRUE(QByteArray::fromStdString(support::readFile(path)) == "<" + text.toUtf8() + ">")
                << threads << " threads on a text of " << text.size() << " units";
        }
    }
}

// Chunks handed on in order on any number of threads add up to the text's
// UTF-8; a text with an unpaired surrogate is refused when only a UTF-8 form
// will do, with no more than the bytes before it handed over, and a taker
// that refuses a chunk is handed nothing after it.
TEST(Utf8Slices, HandOnChunksInOrderOnAnyNumberOfThreads) {
    std::vector<QString> texts = longTexts();
    QString veryLong;
    for (const QString& text : texts) {
        veryLong += text;
    }
    texts.push_back(veryLong);
    texts.push_back(QString::fromUtf8("😀é\r\n").repeated(100000));
    for (const std::size_t threads : {1, 2, 3, 8}) {
        for (const QString& text : texts) {
            const QByteArray whole = text.toUtf8();
            const bool wellFormed = platform::isWellFormedUtf16(text);
            for (const bool wellFormedOnly : {false, true}) {
                QByteArray taken;
                const bool handed = platform::forEachUtf8Chunk(
                    text, wellFormedOnly,
                    [&](QByteArrayView bytes) {
                        taken += bytes;
                        return true;
                    },
                    threads);
                ASSERT_EQ(handed, wellFormed || !wellFormedOnly) << threads << " threads, " << text.size();
                ASSERT_TRUE(handed ? taken == whole : whole.startsWith(taken) && taken.size() < whole.size())
                    << threads << " threads on a text of " << text.size() << " units";
            }
            if (text.size() <= 2 * 65536) {
                continue;  // no chunk after the second
            }
            int calls = 0;
            QByteArray taken;
            EXPECT_FALSE(platform::forEachUtf8Chunk(
                text, false,
                [&](QByteArrayView bytes) {
                    taken += bytes;
                    return ++calls < 2;
                },
                threads));
            EXPECT_EQ(calls, 2) << threads << " threads on a text of " << text.size() << " units";
            EXPECT_TRUE(whole.startsWith(taken) && taken.size() < whole.size());
        }
    }
}

// A taker slower than the encoders keeps the ring full, so encoders wait for
// room again and again and are woken in batches: each run must still hand on
// every chunk in order, and end.
TEST(Utf8Slices, HandOnEveryChunkToASlowTakerOnAnyNumberOfThreads) {
    const QString text = QString::fromUtf8("line of text \u00e9\u20ac\U0001F600\n").repeated(60000);
    const QByteArray whole = text.toUtf8();
    for (const std::size_t threads : {2, 3, 5, 8}) {
        QByteArray taken;
        ASSERT_TRUE(platform::forEachUtf8Chunk(
            text, true,
            [&](QByteArrayView bytes) {
                std::this_thread::sleep_for(std::chrono::microseconds(300));
                taken += bytes;
                return true;
            },
            threads));
        ASSERT_TRUE(taken == whole) << threads << " threads";
    }
}

// A file opened to append and a pipe get the bytes whole and in order too,
// however much sooner the chunks are encoded than the pipe's reader takes
// them.
TEST(Utf8Slices, WriteToAppendingFilesAndPipesInOrder) {
    QString text;
    for (const QString& piece : longTexts()) {
        text += piece;
    }
    const support::TempDir folder;
    const std::filesystem::path path = folder / "appended";
    support::writeFile(path, "<");
    const int appending = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(appending, 0);
    EXPECT_TRUE(platform::writeUtf8(appending, text, 8));
    ::close(appending);
    EXPECT_TRUE(QByteArray::fromStdString(support::readFile(path)) == "<" + text.toUtf8());

    for (const std::size_t threads : {2, 8}) {
        int pipe[2];
        ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
        QByteArray read;
        std::thread reader([&] {
            char buffer[4096];
            for (ssize_t got; (got = ::read(pipe[0], buffer, sizeof buffer)) > 0;) {
                read.append(buffer, got);
            }
        });
        EXPECT_TRUE(platform::writeUtf8(pipe[1], text, threads));
        ::close(pipe[1]);
        reader.join();
        ::close(pipe[0]);
        EXPECT_TRUE(read == text.toUtf8()) << threads << " threads";
    }
}

// A failed write answers false with the reason in errno.
TEST(Utf8Slices, ReportAWriteThatFails) {
    const support::TempDir folder;
    const std::filesystem::path path = folder / "read only";
    support::writeFile(path, "");
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    for (const std::size_t threads : {1, 8}) {
        errno = 0;
        EXPECT_FALSE(platform::writeUtf8(fd, longTexts().front(), threads));
        EXPECT_EQ(errno, EBADF) << threads;
    }
    ::close(fd);
}

}  // namespace
