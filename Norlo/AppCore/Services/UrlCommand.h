#pragma once
// A norlo:// URL handed to the application (by a launcher, a browser or a second launch) read and carried
// out as a remote command. The answer is a reply like the command line's, so that the launch that handed
// the URL over can print it; a URL that does not read, or a command that is refused, is a refusal.

#include <functional>
#include <string>

#include "NorloCore/RemoteCommand.h"
#include "NorloCore/RemoteReply.h"

namespace norlo {

struct UrlCommand {
    using Perform = std::function<RemoteReply(const RemoteCommand&)>;

    // The reply to the URL text: a refusal (code "refused") when it is not a norlo:// URL, or the grammar's
    // when it does not read; otherwise what perform answers. Without perform (no model to command) the
    // command is refused as not carried out. Whenever a norlo:// URL is refused, present runs (when given): a
    // link that cannot be carried out applies nothing and shows the panel, so that clicking it is never met
    // with nothing.
    static RemoteReply perform(const std::string& text, const Perform& perform,
                               const std::function<void()>& present = {});
};

} // namespace norlo
