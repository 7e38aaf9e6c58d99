/*
 * Checks the two commands that find postal addresses in a text and open each one in a map service.
 * ZOpenAddressesInGoogleMaps builds maps/place URLs and ZOpenAddressesInAppleMaps builds q= search
 * URLs. Each command runs through the shared runner against a RecordingDesktop that records the
 * URLs it opens. MapsCommands::collectAddresses, googleMapsPlaceURL and appleMapsSearchURL are
 * also called directly to pin down how lines are joined and characters escaped. The tests expect
 * the input text back unchanged, even when no address is found.
 */
#include <gtest/gtest.h>

#include "Application/Integrations/MapsCommands.h"
#include "tests/Application/Integrations/WebTestDoubles.h"
#include "tests/support/CommandRunner.h"

namespace scrivloom {
namespace {

// Three addresses over two lines, one with a non-ASCII letter, so text order, UTF-8 escaping and
// line handling are all exercised.
const QString kThreeAddresses = QStringLiteral(
    "Meet at 1600 Amphitheatre Parkway, Mountain View, CA 94043 first,\n"
    "then Hauptstraße 5, 10115 Berlin, and finally 12 rue de la Paix, 75002 Paris.");

class MapsCommandsTest : public ::testing::Test {
protected:
    void SetUp() override { support::resetCommandState(); }

    // A template, so one helper runs either map command; both take their input through a text
    // field.
    template <typename Maps>
    support::CommandResult run(const QString& text) {
        Maps command;
        command.text = text;
        return support::runCommand(command);
    }

    webtest::RecordingDesktop desktop;
};

TEST_F(MapsCommandsTest, ThreeAddressesOpenThreeGooglePagesInTextOrderAndLeaveTheTextAsItWas) {
    const auto result = run<ZOpenAddressesInGoogleMaps>(kThreeAddresses);

    EXPECT_EQ(result.calls, 1);
    EXPECT_TRUE(result.success);
    // The input comes back as the result text, so running the command leaves the text as it was.
    EXPECT_EQ(result.text, kThreeAddresses);
    // Spaces become %20 and the ß is percent-encoded as UTF-8, while commas stay unescaped in the
    // path.
    const std::vector<QUrl> expected = {
        QUrl(QStringLiteral("https://www.google.com/maps/place/"
                            "1600%20Amphitheatre%20Parkway,%20Mountain%20View,%20CA%2094043")),
        QUrl(QStringLiteral("https://www.google.com/maps/place/Hauptstra%C3%9Fe%205,%2010115%20Berlin")),
        QUrl(QStringLiteral("https://www.google.com/maps/place/12%20rue%20de%20la%20Paix,%2075002%20Paris")),
    };
    EXPECT_EQ(desktop.workspace.opened, expected);
    EXPECT_TRUE(desktop.alerts->shown.empty());
}

TEST_F(MapsCommandsTest, TheOtherServiceSearchesEveryAddressOverHttpsInTextOrder) {
    const auto result = run<ZOpenAddressesInAppleMaps>(kThreeAddresses);

    EXPECT_TRUE(result.success);
    EXPECT_EQ(result.text, kThreeAddresses);
    ASSERT_EQ(desktop.workspace.opened.size(), 3u);
    EXPECT_EQ(
        desktop.workspace.opened[0].toString(QUrl::FullyEncoded),
        QStringLiteral(
            "https://maps.apple.com/?q=1600%20Amphitheatre%20Parkway,%20Mountain%20View,%20CA%2094043"));
    EXPECT_EQ(desktop.workspace.opened[1].toString(QUrl::FullyEncoded),
              QStringLiteral("https://maps.apple.com/?q=Hauptstra%C3%9Fe%205,%2010115%20Berlin"));
    EXPECT_EQ(desktop.workspace.opened[2].toString(QUrl::FullyEncoded),
              QStringLiteral("https://maps.apple.com/?q=12%20rue%20de%20la%20Paix,%2075002%20Paris"));
}

TEST_F(MapsCommandsTest, AnAddressOverTwoLinesIsSentAsOneLine) {
    // The label line "Office:" is left out, and the two address lines are joined with one space in
    // place of the newline.
    EXPECT_EQ(
        MapsCommands::collectAddresses(QStringLiteral("Office:\n350 Fifth Avenue\nNew York, NY 10118\n")),
        std::vector<QString>{QStringLiteral("350 Fifth Avenue New York, NY 10118")});

    run<ZOpenAddressesInGoogleMaps>(QStringLiteral("350 Fifth Avenue\nNew York, NY 10118"));
    ASSERT_EQ(desktop.workspace.opened.size(), 1u);
    EXPECT_EQ(
        desktop.workspace.opened[0].toString(QUrl::FullyEncoded),
        QStringLiteral("https://www.google.com/maps/place/350%20Fifth%20Avenue%20New%20York,%20NY%2010118"));
}

TEST_F(MapsCommandsTest, CharactersThatWouldEndTheAddressAreEscaped) {
    const auto google = MapsCommands::googleMapsPlaceURL(QStringLiteral("5 Main St #2"));
    ASSERT_TRUE(google);
    EXPECT_EQ(google->toString(QUrl::FullyEncoded),
              QStringLiteral("https://www.google.com/maps/place/5%20Main%20St%20%232"));
    // An unescaped # would start a fragment and cut the address short, so the fragment must be
    // empty and the sign sent as %23.
    EXPECT_EQ(google->fragment(), QString());

    const auto apple = MapsCommands::appleMapsSearchURL(QStringLiteral("Smith & Sons, 5 Main St #2"));
    ASSERT_TRUE(apple);
    // Decoded, the query still reads as the full address; encoded, & must appear as %26, or it
    // would split q into two parameters.
    EXPECT_EQ(apple->query(QUrl::FullyDecoded), QStringLiteral("q=Smith & Sons, 5 Main St #2"));
    EXPECT_EQ(apple->fragment(), QString());
    EXPECT_TRUE(apple->toString(QUrl::FullyEncoded).contains(QStringLiteral("Smith%20%26%20Sons")))
        << apple->toString().toStdString();
}

TEST_F(MapsCommandsTest, TextWithoutAnAddressOpensNothingAndStillSucceeds) {
    const auto result = run<ZOpenAddressesInAppleMaps>(QStringLiteral("no place here"));

    EXPECT_EQ(result.calls, 1);
    EXPECT_TRUE(result.success);
    EXPECT_EQ(result.text, QStringLiteral("no place here"));
    EXPECT_TRUE(desktop.workspace.opened.empty());
}

}  // namespace
}  // namespace scrivloom
