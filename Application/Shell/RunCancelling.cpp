#include "Application/Shell/AppDelegate.h"

namespace scrivloom {

bool AppDelegate::cancelRun() {
    // One run at a time: the run under way is theCommand's.
    return isRunPending() && theCommand && theCommand->cancel();
}

}  // namespace scrivloom
