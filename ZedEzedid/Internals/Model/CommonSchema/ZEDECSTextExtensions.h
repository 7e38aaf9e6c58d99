#pragma once

#include <optional>
#include <string>

#include "ZedEzedid/Internals/Util/ZEDEStringFields.h"

namespace zedezedid {

// The Common Schema extensions made only of text fields. Each field's JSON
// member is also its archive key; an extension with no field set writes no
// JSON. All are always valid.

// The user part: the local user id and the locale.
class ZEDEUserExtension : public ZEDEStringFieldsModel<ZEDEUserExtension> {
public:
    static constexpr const char kClassName[] = "ZEDEUserExtension";

    std::optional<std::string> localId;
    std::optional<std::string> locale;

    static const ZEDEStringFields<ZEDEUserExtension>& fields() {
        static const ZEDEStringFields<ZEDEUserExtension> list = {{"localId", &ZEDEUserExtension::localId},
                                                                 {"locale", &ZEDEUserExtension::locale}};
        return list;
    }
};

// The application part: its id ("I:" and the application identifier; member
// "id"), version, name, locale and user id.
class ZEDEAppExtension : public ZEDEStringFieldsModel<ZEDEAppExtension> {
public:
    static constexpr const char kClassName[] = "ZEDEAppExtension";

    std::optional<std::string> appId;
    std::optional<std::string> ver;
    std::optional<std::string> name;
    std::optional<std::string> locale;
    std::optional<std::string> userId;

    static const ZEDEStringFields<ZEDEAppExtension>& fields() {
        static const ZEDEStringFields<ZEDEAppExtension> list = {{"id", &ZEDEAppExtension::appId},
                                                                {"ver", &ZEDEAppExtension::ver},
                                                                {"name", &ZEDEAppExtension::name},
                                                                {"locale", &ZEDEAppExtension::locale},
                                                                {"userId", &ZEDEAppExtension::userId}};
        return list;
    }
};

// The network part: the carrier (absent on this platform).
class ZEDENetExtension : public ZEDEStringFieldsModel<ZEDENetExtension> {
public:
    static constexpr const char kClassName[] = "ZEDENetExtension";

    std::optional<std::string> provider;

    static const ZEDEStringFields<ZEDENetExtension>& fields() {
        static const ZEDEStringFields<ZEDENetExtension> list = {{"provider", &ZEDENetExtension::provider}};
        return list;
    }
};

// The operating-system part: its version combined with its build, and its name.
class ZEDEOSExtension : public ZEDEStringFieldsModel<ZEDEOSExtension> {
public:
    static constexpr const char kClassName[] = "ZEDEOSExtension";

    std::optional<std::string> ver;
    std::optional<std::string> name;

    static const ZEDEStringFields<ZEDEOSExtension>& fields() {
        static const ZEDEStringFields<ZEDEOSExtension> list = {{"ver", &ZEDEOSExtension::ver},
                                                               {"name", &ZEDEOSExtension::name}};
        return list;
    }
};

// The location part: the time zone as "+hh:mm".
class ZEDELocExtension : public ZEDEStringFieldsModel<ZEDELocExtension> {
public:
    static constexpr const char kClassName[] = "ZEDELocExtension";

    std::optional<std::string> tz;

    static const ZEDEStringFields<ZEDELocExtension>& fields() {
        static const ZEDEStringFields<ZEDELocExtension> list = {{"tz", &ZEDELocExtension::tz}};
        return list;
    }
};

// The device part: the device-local id, once a transmission target collects it.
class ZEDEDeviceExtension : public ZEDEStringFieldsModel<ZEDEDeviceExtension> {
public:
    static constexpr const char kClassName[] = "ZEDEDeviceExtension";

    std::optional<std::string> localId;

    static const ZEDEStringFields<ZEDEDeviceExtension>& fields() {
        static const ZEDEStringFields<ZEDEDeviceExtension> list = {
            {"localId", &ZEDEDeviceExtension::localId}};
        return list;
    }
};

}  // namespace zedezedid
