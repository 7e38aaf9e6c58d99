/*
 * Tables check the pure helpers of ZEDEHttpUtil and the header lookup of ZEDEHttpResponse. They
 * cover which statuses count as success or as worth retrying, and which errors count as a lost
 * connection or a secure-connection failure. They also cover how secrets are masked alone and
 * inside text, and how headers are matched. Each row is traced with SCOPED_TRACE, so a failure
 * names its input.
 */
#include <gtest/gtest.h>

#include "Platform/Foundation/UrlError.h"
#include "ZedEzedid/Internals/HttpClient/ZEDEHttpResponse.h"
#include "ZedEzedid/Internals/HttpClient/ZEDEHttpUtil.h"

namespace zedezedid {
namespace {

TEST(ZEDEHttpUtil, StatusClasses) {
    struct Row {
        long status;
        bool success;
        bool recoverable;
    };
    // Success is exactly 200 to 299. Recoverable covers 0, 408, 429 and every status from 500 up,
    // 600 included; the other rows, 199, 300 and the remaining 4xx, are neither.
    const Row rows[] = {
        {0, false, true},    {199, false, false}, {200, true, false},  {204, true, false},
        {299, true, false},  {300, false, false}, {400, false, false}, {401, false, false},
        {403, false, false}, {404, false, false}, {408, false, true},  {429, false, true},
        {499, false, false}, {500, false, true},  {503, false, true},  {599, false, true},
        {600, false, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.status);
        EXPECT_EQ(ZEDEHttpUtil::isSuccessStatusCode(row.status), row.success);
        EXPECT_EQ(ZEDEHttpUtil::isRecoverableError(row.status), row.recoverable);
    }
}

TEST(ZEDEHttpUtil, TransportErrorClassesHoldOnlyInTheUrlDomain) {
    struct Row {
        const char* domain;
        std::int64_t code;
        bool noInternet;
        bool secure;
    };
    // Only -1009 and -1005 count as a lost connection. Only -1200 through -2000 count as
    // secure-connection failures, with -1199 and -2001 just outside. The same codes in the
    // client's own domain match neither class.
    const Row rows[] = {
        {platform::UrlError::kDomain, -1009, true, false},
        {platform::UrlError::kDomain, -1005, true, false},
        {platform::UrlError::kDomain, -1004, false, false},
        {platform::UrlError::kDomain, -1001, false, false},
        {platform::UrlError::kDomain, -1199, false, false},
        {platform::UrlError::kDomain, -1200, false, true},
        {platform::UrlError::kDomain, -1202, false, true},
        {platform::UrlError::kDomain, -2000, false, true},
        {platform::UrlError::kDomain, -2001, false, false},
        {kZEDEErrorDomain, -1009, false, false},
        {kZEDEErrorDomain, -1200, false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.domain) + " " + std::to_string(row.code));
        const ZEDEError error{row.domain, row.code, "x"};
        EXPECT_EQ(ZEDEHttpUtil::isNoInternetConnectionError(error), row.noInternet);
        EXPECT_EQ(ZEDEHttpUtil::isSSLConnectionError(error), row.secure);
    }
    // A missing error matches neither class.
    EXPECT_FALSE(ZEDEHttpUtil::isNoInternetConnectionError(std::nullopt));
    EXPECT_FALSE(ZEDEHttpUtil::isSSLConnectionError(std::nullopt));
}

TEST(ZEDEHttpUtil, HideSecretKeepsTheLengthAndTheLastEightUnits) {
    struct Row {
        std::string secret;
        std::string masked;
    };
    // All but the last eight UTF-16 units are masked with one asterisk per unit, so eight or fewer
    // units are masked completely; the 36-character secret keeps 8 and masks 28.
    const Row rows[] = {
        {"", ""},
        {"a", "*"},
        {"12345678", "********"},
        {"123456789", "*23456789"},
        {"01234567-89ab-cdef-0123-456789abcdef", std::string(28, '*') + "89abcdef"},
        // "é" is one UTF-16 unit, "😀" two: lengths are counted as the service counts them.
        {"é123456789", "**23456789"},
        {"😀12345678", "**12345678"},
        // The boundary falls inside the pair: the whole character is masked.
        {"a😀1234567", "***1234567"},
        {"abcdefgh😀", "**cdefgh😀"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.secret);
        EXPECT_EQ(ZEDEHttpUtil::hideSecret(row.secret), row.masked);
    }
}

TEST(ZEDEHttpUtil, HideSecretInStringMasksEveryOccurrence) {
    const std::string secret = "0123456789abcdef";
    // Each occurrence is masked by hideSecret's rule: 16 units keep the last 8 behind 8 asterisks.
    EXPECT_EQ(ZEDEHttpUtil::hideSecretInString("a=" + secret + "&b=" + secret, secret),
              "a=********89abcdef&b=********89abcdef");
    EXPECT_EQ(ZEDEHttpUtil::hideSecretInString("nothing here", secret), "nothing here");
    // An empty secret leaves the text unchanged.
    EXPECT_EQ(ZEDEHttpUtil::hideSecretInString("text", ""), "text");
}

TEST(ZEDEHttpResponse, HeaderLookupIgnoresCaseAndTakesTheFirst) {
    // The two entries differ only in case: lookup ignores case and returns the first in order, and
    // an absent header gives nullopt.
    const ZEDEHttpResponse response{"http://127.0.0.1/", 200, {{"ETag", "\"one\""}, {"etag", "\"two\""}}};
    EXPECT_EQ(response.valueForHeader("etag"), "\"one\"");
    EXPECT_EQ(response.valueForHeader("ETAG"), "\"one\"");
    EXPECT_EQ(response.valueForHeader("x-ms-retry-after-ms"), std::nullopt);
}

}  // namespace
}  // namespace zedezedid
