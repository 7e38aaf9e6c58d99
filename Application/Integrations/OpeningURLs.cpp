/*
 * Opens a list of web or mail addresses through the workspace, putting a confirmation alert in
 * front of long lists.
 */
#include "Application/Integrations/OpeningURLs.h"

#include "Platform/AppKit/Alert.h"
#include "Platform/AppKit/Workspace.h"

namespace scrivloom {

bool openURLsAskingAboveLimit(const std::vector<QUrl>& urls) {
    if (urls.size() > kURLsOpenedWithoutAsking) {
        const platform::Alert alert{QStringLiteral("Open %1 addresses?").arg(urls.size()),
                                    QStringLiteral("Each one opens in its own browser tab or mail window."),
                                    {QStringLiteral("Open"), QStringLiteral("Cancel")}};
        // Button 0 is Open. Any other answer opens nothing and returns false.
        if (platform::AlertPresenter::current().runModal(alert) != 0) {
            return false;
        }
    }
    for (const QUrl& url : urls) {
        platform::Workspace::shared().openURL(url);
    }
    return true;
}

}  // namespace scrivloom
