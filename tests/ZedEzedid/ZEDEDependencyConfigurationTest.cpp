/*
 * Checks that an HTTP client injected into the dependency configuration before the SDK is
 * configured becomes the client that the channel group's ingestion sends through.
 */
#include <gtest/gtest.h>

#include "ZedEzedid/Internals/HttpClient/ZEDEHttpClient.h"
#include "ZedEzedid/Internals/Ingestion/ZEDEHttpIngestion.h"
#include "ZedEzedid/Internals/Ingestion/ZEDEIngestionProtocol.h"
#include "ZedEzedid/ZEDEDependencyConfiguration.h"
#include "tests/ZedEzedid/ClientFixture.h"

namespace zedetest {
namespace {

using zedezedid::ZEDEDependencyConfiguration;

class ZEDEDependencyConfigurationTest : public ClientFixture {};

TEST_F(ZEDEDependencyConfigurationTest, TheClientSendsThroughAnInjectedHttpClient) {
    // Nothing is injected at the start of a test, so the configuration answers null.
    EXPECT_EQ(ZEDEDependencyConfiguration::httpClient(), nullptr);
    const auto injected = std::make_shared<zedezedid::ZEDEHttpClient>();
    ZEDEDependencyConfiguration::setHttpClient(injected);
    zedezedid::ZEDEZedEzedid::configureWithAppSecret("secret");
    // The group's ingestion made itself the delegate of the client it got.
    const auto ingestion = client()->channelGroup()->ingestion();
    // The injected client's delegate must be the group's ingestion, compared through the delegate
    // interface the ingestion implements.
    EXPECT_EQ(injected->delegate(), dynamic_cast<zedezedid::ZEDEHttpClientDelegate*>(ingestion.get()));
}

}  // namespace
}  // namespace zedetest
