/*
 * Turns RemoteStatus and RemoteReply into JSON objects and reads them back. Writing leaves out
 * absent optionals and false flags, and reading takes a missing flag as false, so the two
 * directions agree. All reading of a status goes through statusFrom, which throws JsonFieldError
 * at the first bad field; both fromJson functions turn that exception into an empty result, so a
 * caller gets either a complete value or none.
 */
#include "NorloCore/RemoteReply.h"

#include "NorloCore/RemoteJson.h"

namespace norlo {

using detail::jsonBool;
using detail::jsonIntToken;
using nlohmann::json;

namespace {

// Lets the check stand inside a braced initializer. Without it the JSON library would write NaN or
// an infinity as null, which the reader could not take as a number.
json finite(double value, std::string_view key) {
    requireFinite(value, key);
    return value;
}

RemoteStatus statusFrom(const json& object) {
    RemoteStatus status;
    status.mode = jsonString(object, "mode");
    for (const json& fan : jsonArray(object, "fans")) {
        RemoteStatus::Fan entry{jsonIntToken(fan, "index"), jsonString(fan, "name"), jsonNumber(fan, "rpm"),
                                jsonNumber(fan, "max")};
        // A missing flag stops at the first test and reads as false; one that is present but not a
        // Boolean still throws and rejects the whole status.
        entry.forced = jsonHasValue(fan, "forced") && jsonBool(fan, "forced");
        entry.monitored = jsonHasValue(fan, "monitored") && jsonBool(fan, "monitored");
        if (jsonHasValue(fan, "state")) {
            // Kept as any text, not checked against the four known state names, so a new state
            // does not make the status unreadable.
            entry.state = jsonString(fan, "state");
        }
        if (jsonHasValue(fan, "target")) {
            entry.target = jsonNumber(fan, "target");
        }
        status.fans.push_back(entry);
    }
    if (jsonHasValue(object, "preset")) {
        status.preset = jsonString(object, "preset");
    }
    if (jsonHasValue(object, "lease")) {
        const json& lease = jsonField(object, "lease");
        // Once a lease is present its three fields are all required: a lease without "hold" fails
        // the whole status instead of reading as no lease.
        status.lease = RemoteStatus::Lease{jsonString(lease, "kind"), jsonNumber(lease, "remaining"),
                                           jsonBool(lease, "hold")};
    }
    if (jsonHasValue(object, "hottest")) {
        const json& hottest = jsonField(object, "hottest");
        status.hottest = RemoteStatus::Hottest{jsonString(hottest, "sensor"), jsonNumber(hottest, "c")};
    }
    if (jsonHasValue(object, "control")) {
        const json& control = jsonField(object, "control");
        status.control = RemoteStatus::Hottest{jsonString(control, "sensor"), jsonNumber(control, "c")};
    }
    status.simulated = jsonHasValue(object, "simulated") && jsonBool(object, "simulated");
    if (jsonHasValue(object, "note")) {
        status.note = jsonString(object, "note");
    }
    return status;
}

} // namespace

json RemoteStatus::toJson() const {
    json fanList = json::array();
    for (const Fan& fan : fans) {
        json entry{{"index", fan.index},
                   {"name", fan.name},
                   {"rpm", finite(fan.rpm, "rpm")},
                   {"max", finite(fan.max, "max")}};
        // Written only when true; statusFrom restores the missing key as false.
        if (fan.forced) {
            entry["forced"] = true;
        }
        if (fan.monitored) {
            entry["monitored"] = true;
        }
        if (fan.state) {
            entry["state"] = *fan.state;
        }
        if (fan.target) {
            entry["target"] = finite(*fan.target, "target");
        }
        fanList.push_back(std::move(entry));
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
    if (control) {
        object["control"] = json{{"sensor", control->sensor}, {"c", finite(control->c, "c")}};
    }
    if (simulated) {
        object["simulated"] = true;
    }
    if (note) {
        object["note"] = *note;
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
    // The two required keys are written even when the message is empty, because fromJson rejects a
    // reply that lacks either.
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
            // Calls statusFrom, not RemoteStatus::fromJson, so that a malformed status throws to
            // the handler below and rejects the reply. An empty result here would look like a
            // reply that carried no status.
            reply.status = statusFrom(jsonField(object, "status"));
        }
        return reply;
    } catch (const JsonFieldError&) {
        return std::nullopt;
    }
}

} // namespace norlo
