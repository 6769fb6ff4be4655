/*
 * Checks the choice of a directory that only the current user can reach, for the control socket
 * among other things. A usable runtime directory is taken as it is; when none is named, a per-user
 * folder under the given root is made or reused; anything unsuitable gives nullopt. Each test
 * passes its own temporary root, so the fallback never touches a shared folder.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "NorloSMC/ControlListener.h"
#include "NorloSMC/UserPrivateDirectory.h"
#include "support/EnvironmentGuard.h"
#include "support/TempDir.h"

using namespace norlo;

namespace {

using test::TempDir;

// The name carries the real user id, so user 1000 gets "norlo-1000" under the root and two users
// do not collide.
std::string fallbackIn(const TempDir& root) {
    return root.path() + "/norlo-" + std::to_string(::getuid());
}

TEST(UserPrivateDirectoryTest, TakesAPrivateRuntimeDirectory) {
    TempDir runtime, root;
    EXPECT_EQ(UserPrivateDirectory::find(runtime.path().c_str(), root.path()), runtime.path());
    EXPECT_EQ(UserPrivateDirectory::find((runtime.path() + "//").c_str(), root.path()), runtime.path());
    EXPECT_FALSE(std::filesystem::exists(fallbackIn(root)));

    // The socket path takes no arguments, so the runtime directory has to reach it through the
    // environment.
    test::EnvironmentGuard named("XDG_RUNTIME_DIR", runtime.path());
    EXPECT_EQ(ControlListener::defaultSocketPath(), runtime.path() + "/norlo-control.sock");
}

TEST(UserPrivateDirectoryTest, FallsBackToAPrivateFolderItMakes) {
    TempDir root;
    // No runtime directory named: unset, empty or not an absolute path.
    const std::string unnamed[] = {"relative/dir", ""};
    // The first pass makes the folder; the later ones, and the null case below, must accept the
    // one already there.
    for (const std::string& value : unnamed) {
        EXPECT_EQ(UserPrivateDirectory::find(value.c_str(), root.path()), fallbackIn(root)) << value;
    }
    EXPECT_EQ(UserPrivateDirectory::find(nullptr, root.path()), fallbackIn(root));
    // lstat does not follow a link, so this looks at the entry itself, and the 07777 mask also
    // catches stray setuid, setgid or sticky bits.
    struct stat st {};
    ASSERT_EQ(::lstat(fallbackIn(root).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
}

// A runtime directory that is named but cannot be used gives no private directory at all: falling back
// would put this copy's lock elsewhere than a copy started once the folder is there.
TEST(UserPrivateDirectoryTest, RefusesANamedRuntimeDirectoryItCannotUse) {
    TempDir open, root, file;
    ::chmod(open.path().c_str(), 0755);
    std::ofstream(file.path() + "/plain") << "x";
    // In turn: a folder other users can read, a path that does not exist, and a plain file.
    const std::string unusable[] = {open.path(), root.path() + "/missing", file.path() + "/plain"};
    for (const std::string& value : unusable) {
        EXPECT_EQ(UserPrivateDirectory::find(value.c_str(), root.path()), std::nullopt) << value;
    }
    EXPECT_FALSE(std::filesystem::exists(fallbackIn(root)));
}

TEST(UserPrivateDirectoryTest, RefusesAFallbackThatIsNotPrivate) {
    {
        TempDir root;
        // The umask can narrow the mode given to mkdir, for instance to 0700 under 077, so the
        // chmod after it makes sure the folder really is open.
        ASSERT_EQ(::mkdir(fallbackIn(root).c_str(), 0755), 0);
        ::chmod(fallbackIn(root).c_str(), 0755);
        EXPECT_EQ(UserPrivateDirectory::find(nullptr, root.path()), std::nullopt);
    }
    {
        // The link leads to a private folder, so only its being a link can cause the refusal.
        TempDir root, elsewhere;
        ASSERT_EQ(::symlink(elsewhere.path().c_str(), fallbackIn(root).c_str()), 0);
        EXPECT_EQ(UserPrivateDirectory::find(nullptr, root.path()), std::nullopt);
    }
    {
        TempDir root;
        std::ofstream(fallbackIn(root)) << "x";
        EXPECT_EQ(UserPrivateDirectory::find(nullptr, root.path()), std::nullopt);
    }
    // Giving a folder to another user takes root. The mode is a correct 0700 here, which leaves
    // the owner as the only reason to refuse.
    if (::geteuid() == 0) {
        TempDir root;
        ASSERT_EQ(::mkdir(fallbackIn(root).c_str(), 0700), 0);
        ASSERT_EQ(::chown(fallbackIn(root).c_str(), 65534, 65534), 0);
        EXPECT_EQ(UserPrivateDirectory::find(nullptr, root.path()), std::nullopt);
    }
}

} // namespace
