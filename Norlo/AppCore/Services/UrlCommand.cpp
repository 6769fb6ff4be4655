/*
 * Checks the scheme, parses the text into a RemoteCommand and hands that to the caller's perform
 * function. Each step that fails ends in a refusal instead of an exception for a malformed
 * command. The scheme is tested apart from the rest, because only a norlo URL that fails may bring
 * up the panel.
 */
#include "Norlo/AppCore/Services/UrlCommand.h"

#include "NorloCore/Localization.h"
#include "NorloCore/PrintableText.h"
#include "NorloCore/Url.h"

namespace norlo {

namespace {

// Folds ASCII letters only, independent of the locale, so "NORLO:" is accepted too.
std::string schemeLower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = char(c - 'A' + 'a');
        }
    }
    return text;
}

RemoteReply urlAnswer(const std::string& text, const UrlCommand::Perform& perform) {
    auto url = Url::parse(text);
    if (!url) {
        return RemoteReply::refusal(RemoteReply::Code::refused,
                                    "not a URL Norlo understands: " + printableText(text));
    }
    RemoteCommand command;
    try {
        command = RemoteCommand::parse(*url);
    } catch (const RemoteUsageError& e) {
        return RemoteReply::refusal(RemoteReply::Code::refused, e.message());
    }
    if (!perform) {
        return RemoteReply::refusal(RemoteReply::Code::refused,
                                    L("Norlo is busy; the command was not carried out."));
    }
    return perform(command);
}

} // namespace

RemoteReply UrlCommand::perform(const std::string& text, const Perform& perform,
                                const std::function<void()>& present) {
    // Another scheme's URL is none of Norlo's business: refused, and nothing shown.
    const auto colon = text.find(':');
    if (colon == std::string::npos || schemeLower(text.substr(0, colon)) != "norlo") {
        return RemoteReply::refusal(RemoteReply::Code::refused, "not a norlo:// URL: " + printableText(text));
    }
    RemoteReply reply = urlAnswer(text, perform);
    // Covers refusals from parsing as well as those perform itself answers with, such as remote
    // control being turned off.
    if (!reply.ok && present) {
        present();
    }
    return reply;
}

} // namespace norlo
