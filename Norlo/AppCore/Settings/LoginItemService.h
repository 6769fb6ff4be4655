#pragma once
// Starting the application at login. On this platform the login item is an XDG autostart entry.

#include <optional>
#include <string>

namespace norlo {

class LoginItemService {
public:
    virtual ~LoginItemService() = default;
    // Each may fail (false); the caller then reads isEnabled() for the real state.
    virtual bool registerItem() = 0;
    virtual bool unregisterItem() = 0;
    // Whether the application starts at login now.
    virtual bool isEnabled() const = 0;
};

// "$XDG_CONFIG_HOME/autostart/norlo.desktop": registered while the file exists without "Hidden=true".
class XdgAutostart : public LoginItemService {
public:
    // desktopFile: the entry's path; executable: what the entry starts.
    XdgAutostart(std::string desktopFile, std::string executable);

    static std::string standardPath();

    bool registerItem() override;
    bool unregisterItem() override;
    bool isEnabled() const override;

    // The entry written for an executable; absent when the path cannot be written into an entry.
    static std::optional<std::string> entryText(const std::string& executable);
    // The Exec value of a program path, quoted and escaped as desktop entries require.
    static std::optional<std::string> execValue(const std::string& executable);

    const std::string& path() const { return path_; }
    const std::string& lastError() const { return lastError_; }

private:
    std::string path_;
    std::string executable_;
    std::string lastError_;
};

} // namespace norlo
