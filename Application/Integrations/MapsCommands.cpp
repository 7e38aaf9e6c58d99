/*
 * Finds postal addresses in a note's text and opens one maps web page per address, using one of
 * two URL builders. openMapsPages joins the address finder, the chosen builder and the shared
 * opener, which asks before opening more than ten pages. Both commands complete with the text
 * unchanged.
 */
#include "Application/Integrations/MapsCommands.h"

#include <QUrlQuery>

#include "Application/Commands/Completing.h"
#include "Application/Integrations/OpeningURLs.h"
#include "Platform/Text/DataDetector.h"

namespace scrivloom {

namespace {

// The characters a URL query may hold unescaped besides letters and digits.
const QByteArray kQueryAllowedPunctuation = QByteArrayLiteral("!$&'()*+,-./:;=?@_~");

// An address whose builder yields no URL is dropped without notice. The opener's answer is not
// looked at, so a Cancel in its alert still lets the command complete with success.
void openMapsPages(const QString& text, std::optional<QUrl> (*urlOf)(const QString& address)) {
    std::vector<QUrl> urls;
    for (const QString& address : MapsCommands::collectAddresses(text)) {
        if (auto url = urlOf(address)) {
            urls.push_back(*std::move(url));
        }
    }
    openURLsAskingAboveLimit(urls);
}

}  // namespace

namespace MapsCommands {

std::vector<QString> collectAddresses(const QString& text) {
    std::vector<QString> addresses;
    for (const platform::DataMatch& match : platform::detectAddresses(text)) {
        // The range comes from the detector run over this same text, so mid() cuts out the address
        // as written. Only line feeds are joined: "12 Main St\nSpringfield" becomes "12 Main St
        // Springfield".
        addresses.push_back(text.mid(match.range.location, match.range.length).replace(u'\n', u' '));
    }
    return addresses;
}

std::optional<QUrl> googleMapsPlaceURL(const QString& address) {
    // Characters outside letters, digits and the allowed punctuation are percent-encoded, so a
    // space becomes %20. StrictMode then refuses a URL that is still malformed.
    const QByteArray encoded = QUrl::toPercentEncoding(address, kQueryAllowedPunctuation);
    const QUrl url = QUrl::fromEncoded(QByteArrayLiteral("https://www.google.com/maps/place/") + encoded,
                                       QUrl::StrictMode);
    if (!url.isValid()) {
        return std::nullopt;
    }
    return url;
}

std::optional<QUrl> appleMapsSearchURL(const QString& address) {
    QUrl url(QStringLiteral("https://maps.apple.com/"));
    QUrlQuery query;
    // The address goes in as the item's value, and QUrlQuery does the encoding.
    query.addQueryItem(QStringLiteral("q"), address);
    url.setQuery(query);
    if (!url.isValid()) {
        return std::nullopt;
    }
    return url;
}

}  // namespace MapsCommands

QString ZOpenAddressesInGoogleMaps::name() const {
    return QStringLiteral("Open Addresses in Google Maps");
}

void ZOpenAddressesInGoogleMaps::run(Completion completion) {
    willRun();
    openMapsPages(text, MapsCommands::googleMapsPlaceURL);
    complete(completion, text, true);
}

QString ZOpenAddressesInAppleMaps::name() const {
    return QStringLiteral("Open First Address in Apple Maps");
}

void ZOpenAddressesInAppleMaps::run(Completion completion) {
    willRun();
    openMapsPages(text, MapsCommands::appleMapsSearchURL);
    complete(completion, text, true);
}

}  // namespace scrivloom
