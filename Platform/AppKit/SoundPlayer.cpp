/*
 * current and setCurrent share one Installed slot that defaults to a CanberraSoundPlayer;
 * installing null restores that real player.
 */
#include "Platform/AppKit/SoundPlayer.h"

#include "Platform/AppKit/Installed.h"

namespace platform {

using InstalledPlayer = Installed<SoundPlayer, CanberraSoundPlayer>;

SoundPlayer& SoundPlayer::current() {
    return InstalledPlayer::current();
}

std::shared_ptr<SoundPlayer> SoundPlayer::setCurrent(std::shared_ptr<SoundPlayer> player) {
    return InstalledPlayer::replace(std::move(player));
}

}  // namespace platform
