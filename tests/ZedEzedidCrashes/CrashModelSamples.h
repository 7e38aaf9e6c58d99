#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "ZedEzedid/Internals/Util/ZEDEUtility.h"
#include "ZedEzedidCrashes/Internals/Model/ZEDECrashesArchiveClasses.h"
#include "ZedEzedidCrashes/Internals/Model/ZEDEStackFrame.h"

namespace zedetest {

// A frame with an address and, when given, a code.
inline std::shared_ptr<zedezedid::ZEDEStackFrame> frame(const std::string& address,
                                                        const std::string& code = "") {
    auto result = std::make_shared<zedezedid::ZEDEStackFrame>();
    result->address = address;
    if (!code.empty()) {
        result->code = code;
    }
    return result;
}

// The object as it reads back from its archive; null when either step fails.
template <typename T>
std::shared_ptr<T> roundTrip(const std::shared_ptr<T>& object) {
    zedezedid::ZEDERegisterCrashesArchiveClasses();
    std::optional<zedezedid::Data> data = zedezedid::ZEDEUtility::archiveKeyedData(object);
    EXPECT_TRUE(data.has_value());
    return zedezedid::ZEDEUtility::unarchiveKeyedObject<T>(data);
}

}  // namespace zedetest
