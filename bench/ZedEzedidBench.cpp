// Telemetry model figures, each beside nlohmann-json doing the same work on
// the same documents from plain structs:
//  - 10 000 properties logs of 20 entries archived, Base64-encoded (as the log
//    store keeps them), decoded and read back into objects;
//  - 200 containers of 50 logs serialised as upload bodies.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Foundation/Base64.h"
#include "ZedEzedid/Internals/Model/ZEDELogContainer.h"
#include "ZedEzedid/Internals/Model/ZEDELogWithProperties.h"
#include "ZedEzedid/Internals/Util/ZEDEUtility.h"

namespace {

using namespace zedezedid;

// Each of the 200 container slices starts at (c * kLogsPerContainer) mod (kLogs -
// kLogsPerContainer), so kLogsPerContainer must stay below kLogs.
constexpr int kLogs = 10000;
constexpr int kProperties = 20;
constexpr int kContainers = 200;
constexpr int kLogsPerContainer = 50;

// Fills the device's text fields and time-zone offset. logs() calls this once and gives the same
// pointer to every log, so all logs share one device object.
std::shared_ptr<ZEDEDevice> device() {
    auto d = std::make_shared<ZEDEDevice>();
    d->sdkName = "zedezedid.linux";
    d->sdkVersion = "4.1.1";
    d->model = "20XW0055GE";
    d->oemName = "LENOVO";
    d->osName = "Linux";
    d->osVersion = "12";
    d->osBuild = "Debian GNU/Linux 12 (bookworm)";
    d->locale = "en_US";
    d->timeZoneOffset = 60;
    d->screenSize = "1920x1080";
    d->appVersion = "0.1.0";
    d->appBuild = "1";
    d->appNamespace = "org.scrivloom.Scrivloom";
    return d;
}

// Logs differ in timestamp (one millisecond apart), in user id (i % 97, so 97 ids repeat) and in
// property values. For example, log 2's property3 is "value 43 /path", since 2 * 20 + 3 = 43, so
// no two logs share a value text.
std::vector<std::shared_ptr<ZEDELogWithProperties>> logs() {
    std::vector<std::shared_ptr<ZEDELogWithProperties>> made;
    const auto shared = device();
    for (int i = 0; i < kLogs; ++i) {
        auto log = std::make_shared<ZEDELogWithProperties>();
        log->type = "event";
        log->timestamp = Date(std::chrono::milliseconds(1700000000000LL + i));
        log->sid = "6F1C3A2E-52B7-4C2B-9D0E-0A1B2C3D4E5F";
        log->userId = "user" + std::to_string(i % 97);
        log->device = shared;
        ZEDEStringDictionary properties;
        for (int p = 0; p < kProperties; ++p) {
            properties["property" + std::to_string(p)] =
                "value " + std::to_string(i * kProperties + p) + " /path";
        }
        log->properties = std::move(properties);
        made.push_back(std::move(log));
    }
    return made;
}

// The same content as plain data, for the peer.
struct PlainDevice {
    // Holds only the string members of the device's dictionary, keyed by their dictionary names.
    // The numeric offset is kept apart.
    std::map<std::string, std::string> texts;
    std::int64_t timeZoneOffset = 0;
};
struct PlainLog {
    std::string type, sid, userId;
    std::int64_t timestampNs = 0;
    PlainDevice device;
    std::map<std::string, std::string> properties;
};

// Dereferences each optional field, so every source log needs type, sid, userId, timestamp,
// properties and a device offset set, as logs() provides. Each PlainLog gets its own device copy,
// built from the string members of serializeToDictionary.
std::vector<PlainLog> plainLogs(const std::vector<std::shared_ptr<ZEDELogWithProperties>>& source) {
    std::vector<PlainLog> plain;
    for (const auto& log : source) {
        PlainLog p;
        p.type = *log->type;
        p.sid = *log->sid;
        p.userId = *log->userId;
        p.timestampNs = log->timestamp->time_since_epoch().count();
        p.properties = *log->properties;
        const ZEDEJson deviceJson = log->device->serializeToDictionary();
        for (auto member = deviceJson.begin(); member != deviceJson.end(); ++member) {
            if (member->is_string()) {
                p.device.texts[member.key()] = member->get<std::string>();
            }
        }
        // The offset is a number, so the is_string filter above skipped it. It is read straight
        // from the model instead.
        p.device.timeZoneOffset = *log->device->timeZoneOffset;
        plain.push_back(std::move(p));
    }
    return plain;
}

// The source is built before the loop, so only the per-log round trip is timed: archive, Base64,
// decode, unarchive.
void BM_ArchiveLogs_ZedEzedid(benchmark::State& state) {
    const auto source = logs();
    for (auto _ : state) {
        std::size_t restored = 0;
        for (const auto& log : source) {
            const auto text = platform::Base64::encode(*ZEDEUtility::archiveKeyedData(log));
            const auto back =
                ZEDEUtility::unarchiveKeyedObject<ZEDELogWithProperties>(*platform::Base64::decode(text));
            // Summing the restored property counts (20 per log, 200 000 per iteration) makes the
            // result depend on every unarchived log. DoNotOptimize below keeps that sum alive.
            restored += back->properties->size();
        }
        benchmark::DoNotOptimize(restored);
    }
    state.SetItemsProcessed(state.iterations() * kLogs);
}
BENCHMARK(BM_ArchiveLogs_ZedEzedid)->Unit(benchmark::kMillisecond);

void BM_ArchiveLogs_NlohmannJson(benchmark::State& state) {
    // The conversion to plain structs happens before timing, so the peer is charged only for its
    // own JSON work.
    const auto source = plainLogs(logs());
    for (auto _ : state) {
        std::size_t restored = 0;
        for (const auto& log : source) {
            // The device object is rebuilt for each log. nlohmann::json keeps object keys sorted,
            // not in insertion order.
            nlohmann::json device = {{"$class", "ZEDEDevice"}, {"timeZoneOffset", log.device.timeZoneOffset}};
            for (const auto& [key, value] : log.device.texts) {
                device[key] = value;
            }
            // Nests the log under $root with a $class tag, the timestamp under $date and the
            // properties under $dict. The read-back below must go through each of these wrappers.
            const nlohmann::json json = {{"$archive", 1},
                                         {"$root",
                                          {{"$class", "ZEDELogWithProperties"},
                                           {"type", log.type},
                                           {"timestamp", {{"$date", log.timestampNs}}},
                                           {"sid", log.sid},
                                           {"userId", log.userId},
                                           {"device", std::move(device)},
                                           {"properties", {{"$dict", log.properties}}}}}};
            const auto dumped = json.dump();
            const auto text =
                platform::Base64::encode(std::vector<std::uint8_t>(dumped.begin(), dumped.end()));
            const auto bytes = *platform::Base64::decode(text);
            const auto parsed = nlohmann::json::parse(bytes.begin(), bytes.end());
            const auto& root = parsed["$root"];
            PlainLog back;
            back.type = root["type"].get<std::string>();
            back.sid = root["sid"].get<std::string>();
            back.userId = root["userId"].get<std::string>();
            back.timestampNs = root["timestamp"]["$date"].get<std::int64_t>();
            back.properties = root["properties"]["$dict"].get<std::map<std::string, std::string>>();
            const auto& storedDevice = root["device"];
            for (auto member = storedDevice.begin(); member != storedDevice.end(); ++member) {
                // $class is a string too, so it is skipped by name. The offset fails is_string, so
                // the restored texts match the source's.
                if (member->is_string() && member.key() != "$class") {
                    back.device.texts[member.key()] = member->get<std::string>();
                }
            }
            back.device.timeZoneOffset = storedDevice["timeZoneOffset"].get<std::int64_t>();
            restored += back.properties.size();
        }
        benchmark::DoNotOptimize(restored);
    }
    state.SetItemsProcessed(state.iterations() * kLogs);
}
BENCHMARK(BM_ArchiveLogs_NlohmannJson)->Unit(benchmark::kMillisecond);

void BM_SerializeContainers_ZedEzedid(benchmark::State& state) {
    const auto source = logs();
    for (auto _ : state) {
        std::size_t bytes = 0;
        for (int c = 0; c < kContainers; ++c) {
            // The modulus keeps every start at or below 9949, so first + 50 stays within the 10
            // 000 logs. For example, c = 3 starts at log 150, and c = 199 wraps to 0.
            const auto first = source.begin() + (c * kLogsPerContainer) % (kLogs - kLogsPerContainer);
            const ZEDELogContainer container(
                "batch", std::vector<std::shared_ptr<ZEDEAbstractLog>>(first, first + kLogsPerContainer));
            bytes += container.serializeLog()->size();
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * kContainers);
}
BENCHMARK(BM_SerializeContainers_ZedEzedid)->Unit(benchmark::kMillisecond);

void BM_SerializeContainers_NlohmannJson(benchmark::State& state) {
    const auto source = plainLogs(logs());
    for (auto _ : state) {
        std::size_t bytes = 0;
        for (int c = 0; c < kContainers; ++c) {
            // Uses the same slice arithmetic as the model benchmark, so both serialise the same 50
            // logs per container.
            const auto first = (c * kLogsPerContainer) % (kLogs - kLogsPerContainer);
            // ordered_json keeps keys in insertion order, so the offset set after the texts comes
            // last in each device object.
            nlohmann::ordered_json list = nlohmann::ordered_json::array();
            for (int i = first; i < first + kLogsPerContainer; ++i) {
                const auto& log = source[static_cast<std::size_t>(i)];
                nlohmann::ordered_json device = nlohmann::ordered_json::object();
                for (const auto& [key, value] : log.device.texts) {
                    device[key] = value;
                }
                device["timeZoneOffset"] = log.device.timeZoneOffset;
                list.push_back({{"type", log.type},
                                {"timestamp",
                                 ZEDEUtility::dateToISO8601(Date(std::chrono::nanoseconds(log.timestampNs)))},
                                {"sid", log.sid},
                                {"userId", log.userId},
                                {"device", std::move(device)},
                                {"properties", log.properties}});
            }
            // Only the dumped length of each body is kept. The summed total is what DoNotOptimize
            // holds on to.
            bytes += nlohmann::ordered_json{{"logs", std::move(list)}}.dump().size();
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * kContainers);
}
BENCHMARK(BM_SerializeContainers_NlohmannJson)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
