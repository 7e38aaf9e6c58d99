#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "Platform/Foundation/Base64.h"

namespace {

std::vector<std::uint8_t> bytesOf(std::string_view text) {
    return {text.begin(), text.end()};
}

struct Vector {
    std::string_view plain;
    std::string_view encoded;
};

// The test vectors of RFC 4648, section 10.
constexpr Vector kVectors[] = {{"", ""},
                               {"f", "Zg=="},
                               {"fo", "Zm8="},
                               {"foo", "Zm9v"},
                               {"foob", "Zm9vYg=="},
                               {"fooba", "Zm9vYmE="},
                               {"foobar", "Zm9vYmFy"}};

TEST(Base64, EncodesAndDecodesTheStandardVectors) {
    for (const auto& [plain, encoded] : kVectors) {
        EXPECT_EQ(platform::Base64::encode(bytesOf(plain)), encoded);
        EXPECT_EQ(platform::Base64::decode(encoded), bytesOf(plain)) << encoded;
    }
}

TEST(Base64, EncodesEveryByteValueAndBack) {
    std::vector<std::uint8_t> all(256);
    for (int i = 0; i < 256; ++i) {
        all[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    }
    const std::string encoded = platform::Base64::encode(all);
    EXPECT_EQ(encoded.substr(0, 8), "AAECAwQF");
    EXPECT_EQ(encoded.substr(encoded.size() - 8), "/P3+/w==");
    EXPECT_EQ(platform::Base64::decode(encoded), all);
}

TEST(Base64, DecodingSkipsWhitespaceAndAcceptsMissingPadding) {
    EXPECT_EQ(platform::Base64::decode("  Zm9v\n\tYmFy\r\n"), bytesOf("foobar"));
    EXPECT_EQ(platform::Base64::decode("Zm9vYg"), bytesOf("foob"));
    EXPECT_EQ(platform::Base64::decode("Zm9vYmE"), bytesOf("fooba"));
    EXPECT_EQ(platform::Base64::decode("Zm9vYg =\n="), bytesOf("foob"));
}

TEST(Base64, DecodingRejectsWhatIsNotBase64) {
    for (const std::string_view bad :
         {"Z", "Zm9vY", "Zm$v", "Zm9v=", "Zg===", "Zg=a", "Z=g=", "=Zg=", "Zm9v-_"}) {
        EXPECT_FALSE(platform::Base64::decode(bad).has_value()) << bad;
    }
}

// The UTF-16 decoder reads what the byte decoder reads, and a unit beyond one
// byte is refused even where its low byte would be a Base64 character.
TEST(Base64, DecodesUtf16TextAsTheSameCharactersInBytes) {
    const std::string_view texts[] = {"",     "Zm9vYmFy", "  Zm9v\n\tYmFy\r\n", "Zm9vYg",
                                      "Zg=a", "Zm$v",     "AAECAwQF/P3+/w=="};
    for (const std::string_view text : texts) {
        const std::u16string wide(text.begin(), text.end());
        EXPECT_EQ(platform::Base64::decode(wide), platform::Base64::decode(text)) << text;
    }
    EXPECT_FALSE(platform::Base64::decode(std::u16string_view(u"Zm9\u0176")).has_value());
    EXPECT_FALSE(platform::Base64::decode(std::u16string_view(u"Zm9v\uFF3D")).has_value());
    std::vector<std::uint8_t> all(256);
    for (int i = 0; i < 256; ++i) {
        all[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(255 - i);
    }
    std::u16string encoded(platform::Base64::encodedSize(all.size()), u'\0');
    platform::Base64::encodeInto(all, encoded.data());
    EXPECT_EQ(std::string(encoded.begin(), encoded.end()), platform::Base64::encode(all));
    EXPECT_EQ(platform::Base64::decode(encoded), all);
}

// The strict decoder against its definition: the lenient decoder, on texts
// that are strict Base64 and only on those.
std::optional<std::vector<std::uint8_t>> strictReference(std::u16string_view text) {
    std::size_t padding = 0;
    while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == u'=') {
        ++padding;
    }
    if (text.size() % 4 != 0) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i + padding < text.size(); ++i) {
        const char16_t c = text[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
              c == '/')) {
            return std::nullopt;
        }
    }
    return platform::Base64::decode(text);
}

TEST(Base64, StrictDecodingMatchesTheLenientDecoderOnStrictTextOnly) {
    // Encodings of random bytes, some spoiled by one unit: a space, a line
    // break, padding in the middle, a unit beyond one byte whose low byte is
    // in the alphabet, a character removed.
    const char16_t spoilers[] = {u' ', u'\n', u'=', u'$', u'-', u'\u0141', u'\uFF41', u'\0'};
    std::mt19937 random(64);
    for (int round = 0; round < 3000; ++round) {
        std::vector<std::uint8_t> bytes(std::size_t(random() % 40));
        for (std::uint8_t& byte : bytes) {
            byte = std::uint8_t(random());
        }
        std::u16string text(platform::Base64::encodedSize(bytes.size()), u'\0');
        platform::Base64::encodeInto(bytes, text.data());
        if (round % 3 != 0 && !text.empty()) {
            const std::size_t at = random() % text.size();
            if (round % 7 == 0) {
                text.erase(at, 1);
            } else {
                text[at] = spoilers[random() % std::size(spoilers)];
            }
        }
        if (round % 11 == 0 && !text.empty()) {
            text.back() = u'A' + char16_t(random() % 26);  // unused bits set in the last group
        }
        std::vector<std::uint8_t> out(platform::Base64::strictDecodedCapacity(text.size()));
        const std::optional<std::size_t> written = platform::Base64::decodeStrictInto(text, out.data());
        const auto expected = strictReference(text);
        ASSERT_EQ(written.has_value(), expected.has_value()) << round;
        if (expected) {
            out.resize(*written);
            EXPECT_EQ(out, *expected) << round;
        }
    }
}

TEST(Base64, StrictDecodingJudgesEveryUnitAtEveryPlaceOfABlock) {
    // Every unit up to 0x1FF and some far beyond, among them the neighbours of
    // each range of the alphabet and units whose low byte is in it, put at
    // each place of a text of three blocks of sixteen characters and a tail;
    // the decoder that reads whole blocks at once must judge and decode each
    // as the lenient decoder does a character at a time.
    std::vector<char16_t> units;
    for (char16_t unit = 0; unit < 0x200; ++unit) {
        units.push_back(unit);
    }
    for (const char16_t unit : {u'\u2B41', u'\u7F2F', char16_t(0xD841), u'\uFF2B', u'\uFFFF'}) {
        units.push_back(unit);
    }
    std::vector<std::uint8_t> bytes(39);
    std::mt19937 random(12);
    for (std::uint8_t& byte : bytes) {
        byte = std::uint8_t(random());
    }
    std::u16string encoded(platform::Base64::encodedSize(bytes.size()), u'\0');
    platform::Base64::encodeInto(bytes, encoded.data());
    int decoded = 0;
    for (const char16_t unit : units) {
        for (const std::size_t at : {std::size_t(0), std::size_t(7), std::size_t(8), std::size_t(15),
                                     std::size_t(16 + unit % 16), std::size_t(47), std::size_t(48)}) {
            std::u16string text = encoded;
            text[at] = unit;
            std::vector<std::uint8_t> out(platform::Base64::strictDecodedCapacity(text.size()));
            const std::optional<std::size_t> written = platform::Base64::decodeStrictInto(text, out.data());
            const auto expected = strictReference(text);
            ASSERT_EQ(written.has_value(), expected.has_value()) << "unit " << int(unit) << " at " << at;
            if (expected) {
                ++decoded;
                out.resize(*written);
                ASSERT_EQ(out, *expected) << "unit " << int(unit) << " at " << at;
            }
        }
    }
    // Each of the 64 characters of the alphabet decoded at every place.
    EXPECT_EQ(decoded, 64 * 7);
}

}  // namespace

namespace {

// Base64 written out the long way, one six-bit value at a time.
std::string referenceEncoding(const std::vector<std::uint8_t>& bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t count = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t group = 0;
        for (std::size_t k = 0; k < 3; ++k) {
            group = group << 8 | (k < count ? bytes[i + k] : 0);
        }
        for (std::size_t k = 0; k < 4; ++k) {
            text += k <= count ? kAlphabet[(group >> (18 - 6 * k)) & 0x3f] : '=';
        }
    }
    return text;
}

}  // namespace

// Long inputs are encoded a block at a time: every length around the block
// sizes and every byte value must come out as the long way gives them.
TEST(Base64, EncodingMatchesTheLongWayForEveryLengthAndByte) {
    std::mt19937 random(20261213);
    for (std::size_t length = 0; length <= 300; ++length) {
        for (int round = 0; round < 4; ++round) {
            std::vector<std::uint8_t> bytes(length);
            for (std::size_t i = 0; i < length; ++i) {
                bytes[i] = round == 0 ? std::uint8_t(i * 7 + length) : std::uint8_t(random());
            }
            const std::string expected = referenceEncoding(bytes);
            ASSERT_EQ(platform::Base64::encode(bytes), expected) << "length " << length;
            std::u16string wide(platform::Base64::encodedSize(length), u'\0');
            platform::Base64::encodeInto(bytes, wide.data());
            ASSERT_EQ(std::string(wide.begin(), wide.end()), expected) << "length " << length;
        }
    }
}

namespace {

TEST(Base64, TextDecodedInPiecesGivesWhatItGivesWhole) {
    const std::string texts[] = {"",         "QQ==",     "QUI=", "QUJD",     "QUJDRA",     "QUJDRA==\n",
                                 " Q U J D", "QUJDRA=",  "QQ=A", "QUJD$A==", "Q",          "QUJDR",
                                 "QQ===",    "QUJD\tRE", "=QUJ", "QUI=QUJD", "QUJDREVGR0g"};
    for (const std::string& text : texts) {
        const auto whole = platform::Base64::decode(text);
        // Every cut into two pieces, and one character at a time.
        for (std::size_t cut = 0; cut <= text.size(); ++cut) {
            platform::Base64::Decoder decoder;
            std::vector<std::uint8_t> bytes;
            const bool ok = decoder.add(std::string_view(text).substr(0, cut), bytes) &&
                            decoder.add(std::string_view(text).substr(cut), bytes) && decoder.finish(bytes);
            EXPECT_EQ(ok ? std::optional(bytes) : std::nullopt, whole) << text << " cut at " << cut;
        }
        platform::Base64::Decoder decoder;
        std::vector<std::uint8_t> bytes;
        bool ok = true;
        for (const char c : text) {
            ok = ok && decoder.add(std::string_view(&c, 1), bytes);
        }
        ok = ok && decoder.finish(bytes);
        EXPECT_EQ(ok ? std::optional(bytes) : std::nullopt, whole) << text;
    }
}

}  // namespace
