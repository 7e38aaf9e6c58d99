#pragma once

#include <QIcon>
#include <QString>
#include <optional>

namespace scrivloom {

// The application's icon, as the window list, the task bar and the
// application switcher show it: the normal one, or one of twelve
// alternatives that the user chooses in the preferences (settings::appIconIndex()).
class Docker {
public:
    // The names of the alternatives, "Icon1" to "Icon12".
    static constexpr int kIconCount = 12;

    // "Icon<number>", or nothing for a number without an alternative.
    static std::optional<QString> iconName(long long number);
    // The image of alternative `number`: "Icon<number>" from the resources,
    // "Icon1" when that one cannot be loaded; a null icon for a number
    // without an alternative.
    static QIcon iconImage(long long number);
    // The normal icon.
    static QIcon normalIcon();

    // Shows alternative `number` as the icon of the application and of every
    // window; any other number shows the normal icon.
    static void setIcon(long long number);
};

}  // namespace scrivloom
