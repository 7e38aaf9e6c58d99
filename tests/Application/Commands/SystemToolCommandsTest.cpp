#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "Application/Commands/CommandHistory.h"
#include "Application/Commands/SystemToolCommands.h"
#include "Platform/Foundation/Process.h"
#include "tests/Application/Commands/CommandCases.h"
#include "tests/support/CommandRunner.h"

namespace {

using namespace scrivloom;

support::CommandResult ran(Command& command, const QString& text) {
    command.text = text;
    support::PendingRun run(command);
    // Tool commands report after run() has returned, on the main queue.
    EXPECT_EQ(run.result().calls, 0);
    return run.wait();
}

class SystemToolCommands : public ::testing::Test {
protected:
    void SetUp() override { support::resetCommandState(); }
};

TEST(DigestCleaning, LeavesTheBareDigest) {
    const std::pair<std::optional<QString>, std::optional<QString>> rows[] = {
        {QStringLiteral("0123abcd  -\n"), QStringLiteral("0123abcd")},
        {QStringLiteral("\n 0123abcd\t"), QStringLiteral("0123abcd")},
        {QStringLiteral("-- ab-cd --"), QStringLiteral("ab-cd")},
        {QStringLiteral(" - \n"), QString()},
        {QString(), QString()},
        {std::nullopt, std::nullopt},
    };
    for (const auto& [output, expected] : rows) {
        EXPECT_EQ(cleanedDigestOutput(output), expected) << output.value_or("(none)").toStdString();
    }
    EXPECT_EQ(unchangedToolOutput(QStringLiteral(" x -\n")), QStringLiteral(" x -\n"));
    EXPECT_EQ(unchangedToolOutput(std::nullopt), std::nullopt);
}

// A tool command whose program and output handling a test chooses.
class ChosenTool : public ToolCommand {
public:
    ChosenTool(QString program, ToolOutputHandler handler)
        : program_(std::move(program)), handler_(handler) {}
    QString name() const override { return QStringLiteral("Chosen Tool"); }
    void run(Completion completion) override {
        runTool(program_, std::nullopt, handler_, std::move(completion));
    }

private:
    QString program_;
    ToolOutputHandler handler_;
};

// The one tool run that fails: a tool that writes more than a note may hold
// is ended there, and the run says so instead of giving no text as a success.
TEST_F(SystemToolCommands, AToolThatWritesMoreThanANoteMayHoldFailsAndSaysSo) {
    ChosenTool flood(QStringLiteral("/usr/bin/yes"), unchangedToolOutput);
    const auto result = ran(flood, QStringLiteral("input"));
    EXPECT_EQ(result.calls, 1);
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.text,
              QStringLiteral("The command \u201CChosen Tool\u201D was stopped: it wrote more than "
                             "the 100 MB a note may hold."));
}

TEST_F(SystemToolCommands, ToolRunsReportSuccessWhateverTheToolDid) {
    // A failing exit status is not looked at.
    ChosenTool failing(QStringLiteral("/bin/false"), unchangedToolOutput);
    commandcases::expectToolRun(failing, QStringLiteral("input"), QString());

    // A tool that cannot be started gives no text, still with success.
    ChosenTool missing(QStringLiteral("/bin/does-not-exist"), cleanedDigestOutput);
    missing.text = QStringLiteral("input");
    support::PendingRun run(missing);
    const auto result = run.wait();
    EXPECT_EQ(result.calls, 1);
    EXPECT_TRUE(result.success);
    EXPECT_EQ(result.text, std::nullopt);

    // Every run went through willRun first: history entries for both runs.
    ASSERT_GE(commandHistory().size(), 2u);
    EXPECT_EQ(commandHistory().back().name, QStringLiteral("Chosen Tool"));
}

TEST_F(SystemToolCommands, DigestsMatchTheStandardVectors) {
    struct Case {
        std::function<std::unique_ptr<Command>()> make;
        const char* title;
        DigestAlgorithm algorithm;
        const char* empty;
        const char* abc;
        // A million "a": hashed in many pieces, encoded on several threads.
        const char* millionA;
    };
    const Case cases[] = {
        {[] { return std::make_unique<ZMD5>(); }, "MD5", DigestAlgorithm::MD5,
         "d41d8cd98f00b204e9800998ecf8427e", "900150983cd24fb0d6963f7d28e17f72",
         "7707d6ae4e027c70eea2a935c2296f21"},
        {[] { return std::make_unique<ZSHA256>(); }, "SHA256", DigestAlgorithm::SHA256,
         "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
         "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        {[] { return std::make_unique<ZSHA512>(); }, "SHA512", DigestAlgorithm::SHA512,
         "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce47d0d13c5d85f2b0ff8318d2877eec2f63b"
         "931bd4741"
         "7a81a538327af927da3e",
         "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd454"
         "d4423643ce"
         "80e2a9ac94fa54ca49f",
         "e718483d0ce769644e2e42c7bc15b4638e1f98b13b2044285632a803afa973ebde0ff244877ea60a4cb0432ce577c31beb0"
         "09c5"
         "c2c49aa2e4eadb217ad8cc09b"},
    };
    for (const Case& c : cases) {
        auto command = c.make();
        EXPECT_EQ(command->name(), QString::fromUtf8(c.title));
        const std::string millionA(1000000, 'a');
        for (const auto& [input, digest] :
             {std::pair{std::string(), c.empty}, std::pair{std::string("abc"), c.abc},
              std::pair{millionA, c.millionA}}) {
            const auto result = ran(*command, QString::fromStdString(input));
            EXPECT_EQ(result.calls, 1);
            EXPECT_TRUE(result.success);
            EXPECT_EQ(result.text, QString::fromUtf8(digest))
                << c.title << " of " << input.size() << " bytes";
            EXPECT_EQ(hexDigest(QByteArray::fromStdString(input), c.algorithm), QString::fromUtf8(digest))
                << c.title << " of " << input.size() << " bytes";
        }
    }
}

TEST_F(SystemToolCommands, DigestsCoverTheExactUtf8BytesOfTheText) {
    const QString text = QStringLiteral("naïve ☕ 𝄞\r\nno final line feed");
    const std::pair<std::function<std::unique_ptr<Command>()>, QCryptographicHash::Algorithm> cases[] = {
        {[] { return std::make_unique<ZMD5>(); }, QCryptographicHash::Md5},
        {[] { return std::make_unique<ZSHA256>(); }, QCryptographicHash::Sha256},
        {[] { return std::make_unique<ZSHA512>(); }, QCryptographicHash::Sha512},
    };
    for (const auto& [make, algorithm] : cases) {
        auto command = make();
        const QString expected =
            QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), algorithm).toHex());
        EXPECT_EQ(ran(*command, text).text, expected) << command->name().toStdString();
    }
}

TEST_F(SystemToolCommands, Rot13RotatesAsciiLettersOnly) {
    ZROT13 command;
    EXPECT_EQ(command.name(), QStringLiteral("ROT13"));
    const std::pair<const char*, const char*> rows[] = {
        {"Hello, World!", "Uryyb, Jbeyq!"},
        {"abcxyz ABCXYZ", "nopklm NOPKLM"},
        {"it's 42 -_[]", "vg'f 42 -_[]"},
        {"café Ωmega 🎉", "pnsé Ωzrtn 🎉"},
        {"", ""},
    };
    for (const auto& [input, expected] : rows) {
        const auto result = ran(command, QString::fromUtf8(input));
        EXPECT_EQ(result.calls, 1);
        EXPECT_TRUE(result.success);
        EXPECT_EQ(result.text, QString::fromUtf8(expected)) << input;
    }
}

TEST_F(SystemToolCommands, Rot13TwiceGivesTheTextBack) {
    const QString text = QStringLiteral("The quick brown fox: 0123456789 'ünïcødé' \\ \t\n");
    ZROT13 command;
    const auto once = ran(command, text);
    ASSERT_TRUE(once.text.has_value());
    EXPECT_NE(once.text, text);
    EXPECT_EQ(ran(command, *once.text).text, text);
}

// The in-process ROT13 and digests against the system tools, on random text
// of ASCII, accented and combining characters, surrogate pairs and CR LF; a
// text with an unpaired surrogate has no UTF-8 form and gives no text.
TEST_F(SystemToolCommands, InProcessToolsMatchTheSystemToolsOnRandomText) {
    const char* const pieces[] = {"a",
                                  "Zq",
                                  "M",
                                  "n",
                                  " ",
                                  "\r\n",
                                  "\n",
                                  "\t",
                                  "'",
                                  "\xC3\xA9",
                                  "e\xCC\x81",
                                  "\xF0\x9D\x84\x9E",
                                  "\xE6\x97\xA5",
                                  "[`{@"};
    std::mt19937 random(7);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
    for (int round = 0; round < 20; ++round) {
        std::string input;
        for (int i = std::uniform_int_distribution<int>(0, 300)(random); i > 0; --i) {
            input += pieces[pick(random)];
        }
        const QString text = QString::fromStdString(input);
        const auto rotated = platform::runProcess("/usr/bin/tr", {"A-Za-z", "N-ZA-Mn-za-m"}, input);
        ASSERT_TRUE(rotated.has_value());
        EXPECT_EQ(rotatingAsciiLetters(text).toStdString(), rotated->output);
        const auto sum = platform::runProcess("/usr/bin/sha256sum", {}, input);
        ASSERT_TRUE(sum.has_value());
        EXPECT_EQ(hexDigest(text.toUtf8(), DigestAlgorithm::SHA256),
                  QString::fromStdString(sum->output.substr(0, 64)));
    }
    const QString lone = QStringLiteral("ab") + QChar(0xD834) + QStringLiteral("c");
    for (auto command : std::initializer_list<std::shared_ptr<Command>>{
             std::make_shared<ZROT13>(), std::make_shared<ZSHA256>(), std::make_shared<ZMD5>()}) {
        const auto result = ran(*command, lone);
        EXPECT_EQ(result.calls, 1);
        EXPECT_TRUE(result.success);
        EXPECT_EQ(result.text, std::nullopt) << command->name().toStdString();
    }
}

TEST(DigestCommands, HashLongTextsAsTheirWholeUtf8) {
    // Over several slices of the text's UTF-8, pairs and unpaired surrogates included.
    std::mt19937 random(5);
    const QString pieces[] = {QStringLiteral("line\r\n"), QString::fromUtf8("é€"), QString::fromUtf8("😀"),
                              QString(QChar(0xDC00)), QString(QChar(0xD800)) + QChar('a')};
    std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
    for (int round = 0; round < 6; ++round) {
        QString text;
        while (text.size() < 100000 + round) {
            text += pieces[pick(random)];
        }
        for (const DigestAlgorithm algorithm :
             {DigestAlgorithm::MD5, DigestAlgorithm::SHA256, DigestAlgorithm::SHA512}) {
            EXPECT_EQ(hexDigestOfUtf8(text, algorithm), hexDigest(text.toUtf8(), algorithm))
                << "round " << round;
        }
    }
}

TEST(DigestCommands, GiveNothingForAnUnpairedSurrogateInAnySlice) {
    // The surrogate is found in the slice being hashed (a long text's chunk,
    // encoded on another thread), so it is put in the first, a middle and the
    // last slice or chunk of a text of several, and at a slice or chunk end;
    // a pair across such an end is well-formed and hashed.
    for (const int lines : {8000, 20000}) {
        const QString body = QStringLiteral("line of text\r\n").repeated(lines);
        struct Case {
            qsizetype at;
            QString inserted;
            bool hashed;
        };
        const Case cases[] = {
            {0, QString(QChar(0xDC00)), false},     {50000, QString(QChar(0xD800)), false},
            {32767, QString(QChar(0xD83D)), false}, {body.size(), QString(QChar(0xD83D)), false},
            {32767, QString::fromUtf8("😀"), true},  {body.size(), QString::fromUtf8("é😀"), true},
            {65535, QString(QChar(0xDBFF)), false}, {body.size() / 2 + 1, QString(QChar(0xDC00)), false},
            {65535, QString::fromUtf8("😀"), true},
        };
        for (const Case& c : cases) {
            const QString text = QString(body).insert(c.at, c.inserted);
            for (auto command : std::initializer_list<std::shared_ptr<Command>>{
                     std::make_shared<ZMD5>(), std::make_shared<ZSHA256>(), std::make_shared<ZSHA512>()}) {
                const auto result = ran(*command, text);
                EXPECT_TRUE(result.success);
                const auto algorithm = command->name() == QStringLiteral("MD5") ? DigestAlgorithm::MD5
                                       : command->name() == QStringLiteral("SHA256")
                                           ? DigestAlgorithm::SHA256
                                           : DigestAlgorithm::SHA512;
                EXPECT_EQ(result.text, c.hashed ? hexDigest(text.toUtf8(), algorithm) : std::nullopt)
                    << command->name().toStdString() << " at " << c.at;
            }
        }
    }
}

TEST(ROT13Command, RotatesALargeTextAsTheWholeTextRotates) {
    // Texts large enough to be rotated in parts at the same time, with
    // letters, non-ASCII letters, CR LF and pairs at every offset of the
    // parts' and slices' ends; in some rounds an unpaired surrogate sits in a
    // later part, or half a pair at the text's very end, and the run gives
    // nothing.
    const QString pieces[] = {QStringLiteral("Hello, World "), QStringLiteral("\r\n"),
                              QString::fromUtf8("Grüße "), QString::fromUtf8("😀"), QStringLiteral("z")};
    std::mt19937 random(77);
    for (int round = 0; round < 8; ++round) {
        QString text;
        while (text.size() < 700000 + round * 5) {
            text += pieces[random() % std::size(pieces)];
        }
        if (round % 4 == 1) {
            text.insert(text.size() * 3 / 4 + round, QChar(0xDBFF));
        } else if (round % 4 == 3) {
            text += QChar(0xD83D);
        }
        const std::optional<QString> expected =
            round % 2 == 1 ? std::nullopt : std::optional(rotatingAsciiLetters(text));
        ZROT13 command;
        const auto result = ran(command, text);
        EXPECT_TRUE(result.success);
        EXPECT_TRUE(result.text == expected) << "round " << round;
    }
}

}  // namespace
