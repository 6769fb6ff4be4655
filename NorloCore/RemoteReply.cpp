#include "NorloCore/RemoteReply.h"

#include "NorloCore/RemoteJson.h"

namespace norlo {

using detail::jsonBool;
using detail::jsonIntToken;
using nlohmann::json;

namespace {

json finite(double value, std::string_view key) {
    requireFinite(value, key);
    return value;
}

RemoteStatus statusFrom(const json& object) {
    RemoteStatus status;
    status.mode = jsonString(object, "mode");
    for (const json& fan : jsonArray(object, "fans")) {
        status.fans.push_back(RemoteStatus::Fan{jsonIntToken(fan, "index"), jsonString(fan, "name"),
                                                jsonNumber(fan, "rpm"), jsonNumber(fan, "max")});
    }
    if (jsonHasValue(object, "preset")) {
        status.preset = jsonString(object, "preset");
    }
    if (jsonHasValue(object, "lease")) {
        const json& lease = jsonField(object, "lease");
        status.lease = RemoteStatus::Lease{jsonString(lease, "kind"), jsonNumber(lease, "remaining"),
                                           jsonBool(lease, "hold")};
    }
    if (jsonHasValue(object, "hottest")) {
        const json& hottest = jsonField(object, "hottest");
        status.hottest = RemoteStatus::Hottest{jsonString(hottest, "sensor"), jsonNumber(hottest, "c")};
    }
    return status;
}

} // namespace

json RemoteStatus::toJson() const {
    json fanList = json::array();
    for (const Fan& fan : fans) {
        fanList.push_back(json{{"index", fan.index},
                               {"name", fan.name},
                               {"rpm", finite(fan.rpm, "rpm")},
                               {"max", finite(fan.max, "max")}});
    }
    json object{{"mode", mode}, {"fans", std::move(fanList)}};
    if (preset) {
        object["preset"] = *preset;
    }
    if (lease) {
        object["lease"] = json{{"kind", lease->kind},
                               {"remaining", finite(lease->remaining, "remaining")},
                               {"hold", lease->hold}};
    }
    if (hottest) {
        object["hottest"] = json{{"sensor", hottest->sensor}, {"c", finite(hottest->c, "c")}};
    }
    return object;
}

std::optional<RemoteStatus> RemoteStatus::fromJson(const json& object) {
    try {
        return statusFrom(object);
    } catch (const JsonFieldError&) {
        return std::nullopt;
    }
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
    try {
        RemoteReply reply(jsonBool(object, "ok"), std::nullopt, jsonString(object, "message"));
        if (jsonHasValue(object, "code")) {
            reply.code = jsonString(object, "code");
        }
        if (jsonHasValue(object, "status")) {
            reply.status = statusFrom(jsonField(object, "status"));
        }
        return reply;
    } catch (const JsonFieldError&) {
        return std::nullopt;
    }
}

} // namespace norlo
