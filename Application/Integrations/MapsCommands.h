#pragma once

#include <QString>
#include <QUrl>
#include <optional>
#include <vector>

#include "Application/Commands/Command.h"

namespace scrivloom {

namespace MapsCommands {

// The postal addresses of `text` in text order, each on one line: a line
// feed inside an address becomes one space (a carriage return stays).
std::vector<QString> collectAddresses(const QString& text);

// "https://www.google.com/maps/place/" followed by the address
// percent-encoded as a URL query allows; nothing when no URL can be made.
std::optional<QUrl> googleMapsPlaceURL(const QString& address);
// "https://maps.apple.com/" with the single query item "q" = the address.
std::optional<QUrl> appleMapsSearchURL(const QString& address);

}  // namespace MapsCommands

// Opens one maps page per address found in the text, in text order, and
// completes with the text unchanged and success.
class ZOpenAddressesInGoogleMaps : public Command {
public:
    QString name() const override;
    void run(Completion completion) override;
};

// The same with the other maps service. Despite its title it opens every
// address found, not only the first.
class ZOpenAddressesInAppleMaps : public Command {
public:
    QString name() const override;
    void run(Completion completion) override;
};

}  // namespace scrivloom
