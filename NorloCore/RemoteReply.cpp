#include "NorloCore/RemoteReply.h"

#include "NorloCore/RemoteJson.h"

namespace norlo {

using nlohmann::json;
using namespace detail;

namespace {

std::optional<RemoteStatus::Lease> leaseFromJson(const json& object) {
    if (!object.is_object()) {
        return std::nullopt;
    }
    auto kind = readString(field(object, "kind"));
    auto remaining = readNumber(field(object, "remaining"));
    auto hold = readBool(field(object, "hold"));
    if (!kind || !remaining || !hold) {
        return std::nullopt;
    }
    return RemoteStatus::Lease{*kind, *remaining, *hold};
}

std::optional<RemoteStatus::Fan> fanFromJson(const json& object) {
    if (!object.is_object()) {
        return std::nullopt;
    }
    auto index = readInt(field(object, "index"));
    auto name = readString(field(object, "name"));
    auto rpm = readNumber(field(object, "rpm"));
    auto max = readNumber(field(object, "max"));
    if (!index || !name || !rpm || !max) {
        return std::nullopt;
    }
    return RemoteStatus::Fan{*index, *name, *rpm, *max};
}

std::optional<RemoteStatus::Hottest> hottestFromJson(const json& object) {
    if (!object.is_object()) {
        return std::nullopt;
    }
    auto sensor = readString(field(object, "sensor"));
    auto c = readNumber(field(object, "c"));
    if (!sensor || !c) {
        return std::nullopt;
    }
    return RemoteStatus::Hottest{*sensor, *c};
}

} // namespace

json RemoteStatus::toJson() const {
    json fanList = json::array();
    for (const Fan& fan : fans) {
        fanList.push_back(json{{"index", fan.index},
                               {"name", fan.name},
                               {"rpm", finiteNumber(fan.rpm, "rpm")},
                               {"max", finiteNumber(fan.max, "max")}});
    }
    json object{{"mode", mode}, {"fans", std::move(fanList)}};
    if (preset) {
        object["preset"] = *preset;
    }
    if (lease) {
        object["lease"] = json{{"kind", lease->kind},
                               {"remaining", finiteNumber(lease->remaining, "remaining")},
                               {"hold", lease->hold}};
    }
    if (hottest) {
        object["hottest"] = json{{"sensor", hottest->sensor}, {"c", finiteNumber(hottest->c, "c")}};
    }
    return object;
}

std::optional<RemoteStatus> RemoteStatus::fromJson(const json& object) {
    if (!object.is_object()) {
        return std::nullopt;
    }
    RemoteStatus status;
    auto mode = readString(field(object, "mode"));
    const json* fans = field(object, "fans");
    if (!mode || fans == nullptr || !fans->is_array()) {
        return std::nullopt;
    }
    status.mode = *mode;
    for (const json& entry : *fans) {
        auto fan = fanFromJson(entry);
        if (!fan) {
            return std::nullopt;
        }
        status.fans.push_back(std::move(*fan));
    }
    if (const json* preset = presentField(object, "preset")) {
        status.preset = readString(preset);
        if (!status.preset) {
            return std::nullopt;
        }
    }
    if (const json* lease = presentField(object, "lease")) {
        status.lease = leaseFromJson(*lease);
        if (!status.lease) {
            return std::nullopt;
        }
    }
    if (const json* hottest = presentField(object, "hottest")) {
        status.hottest = hottestFromJson(*hottest);
        if (!status.hottest) {
            return std::nullopt;
        }
    }
    return status;
}

json RemoteReply::toJson() const {
    json object{{"ok", ok}, {"message", message}};
    if (code) {
        object["code"] = *code;
    }
    if (status) {
        object["status"] = status->toJson();
    }
    return object;
}

std::optional<RemoteReply> RemoteReply::fromJson(const json& object) {
    if (!object.is_object()) {
        return std::nullopt;
    }
    auto ok = readBool(field(object, "ok"));
    auto message = readString(field(object, "message"));
    if (!ok || !message) {
        return std::nullopt;
    }
    RemoteReply reply(*ok, std::nullopt, *message);
    if (const json* code = presentField(object, "code")) {
        reply.code = readString(code);
        if (!reply.code) {
            return std::nullopt;
        }
    }
    if (const json* status = presentField(object, "status")) {
        reply.status = RemoteStatus::fromJson(*status);
        if (!reply.status) {
            return std::nullopt;
        }
    }
    return reply;
}

} // namespace norlo
