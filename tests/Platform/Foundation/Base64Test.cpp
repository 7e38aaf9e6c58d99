#include <gtest/gtest.h>

#include <string>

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

}  // namespace
