#pragma once

#include <memory>
#include <utility>

namespace platform {

// The one process-wide instance of a replaceable service: the real backend
// `Default`, made on first use, unless another one (a test double) was
// installed. Main thread only.
template <typename Interface, typename Default>
class Installed {
public:
    static Interface& current() {
        auto& instance = slot();
        if (!instance) {
            instance = std::make_shared<Default>();
        }
        return *instance;
    }

    // Installs `replacement` (null: the real backend again, made on next
    // use) and answers the instance it replaces.
    static std::shared_ptr<Interface> replace(std::shared_ptr<Interface> replacement) {
        return std::exchange(slot(), std::move(replacement));
    }

private:
    static std::shared_ptr<Interface>& slot() {
        static std::shared_ptr<Interface> instance;
        return instance;
    }
};

}  // namespace platform
