#pragma once

namespace zedezedid {

// Something that can be switched on and off, and that forgets its data when
// switched off with `deleteData`.
class ZEDEEnable {
public:
    virtual ~ZEDEEnable() = default;
    virtual void setEnabled(bool isEnabled, bool deleteData) = 0;
};

}  // namespace zedezedid
