#include <gtest/gtest.h>

#include "NorloCore/HistoryStore.h"
#include "support/TempDir.h"

#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>

#include <sys/stat.h>
#include <unistd.h>

using namespace norlo;
namespace fs = std::filesystem;

namespace {

HistoryArchive sample(double savedAt) {
    HistoryArchive a;
    a.savedAt = savedAt;
    a.builtIn = HistoryArchive::Group::fromDoubles(3, {{"temp", {50, 51, 52}}, {"rpm", {1200, 1210, 1220}}});
    a.custom = HistoryArchive::Group::fromDoubles(3, {{"TC0P", {40, 41, 42}}});
    return a;
}

std::vector<std::uint8_t> fileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::size_t entries(const fs::path& dir) {
    return std::size_t(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

TEST(HistoryStoreTest, StandardLocationFollowsTheEnvironment) {
    test::TempDir tmp;
    HistoryStore::Environment env;
    env.uid = ::geteuid();
    env.tempRoot = tmp.path();
    env.xdgDataHome = "/data/home";
    env.home = "/home/u";
    EXPECT_EQ(HistoryStore::standard(env).path(), fs::path("/data/home/Norlo/history.bin"));

    env.xdgDataHome = "relative/data"; // not absolute: ignored
    EXPECT_EQ(HistoryStore::standardLocation(env),
              (HistoryStore::Location{"/home/u/.local/share/Norlo", {}}));
    env.xdgDataHome = "";
    EXPECT_EQ(HistoryStore::standardLocation(env).folder, fs::path("/home/u/.local/share/Norlo"));

    // Without a data folder: the user's private runtime folder...
    env.home.reset();
    fs::path runtime = tmp.file("runtime");
    ASSERT_EQ(::mkdir(runtime.c_str(), 0700), 0);
    env.xdgRuntimeDir = runtime.string();
    EXPECT_EQ(HistoryStore::standardLocation(env), (HistoryStore::Location{runtime / "Norlo", runtime}));

    // ...but not one open to others, nor one of another user: then "norlo-<uid>" under the temp root.
    const fs::path fallback = fs::path(tmp.path()) / ("norlo-" + std::to_string(env.uid));
    ASSERT_EQ(::chmod(runtime.c_str(), 0755), 0);
    EXPECT_EQ(HistoryStore::standardLocation(env), (HistoryStore::Location{fallback / "Norlo", fallback}));
    ASSERT_EQ(::chmod(runtime.c_str(), 0700), 0);
    env.uid += 1;
    EXPECT_EQ(HistoryStore::standardLocation(env).privateRoot,
              fs::path(tmp.path()) / ("norlo-" + std::to_string(env.uid)));
}

TEST(HistoryStoreTest, SaveCreatesFoldersAndLoadReadsBack) {
    test::TempDir tmp;
    HistoryStore store(fs::path(tmp.path()) / "a/b/Norlo");
    const auto archive = sample(5000);
    ASSERT_FALSE(store.save(archive));
    EXPECT_EQ(fileBytes(store.path()), archive.encoded());
    EXPECT_EQ(entries(store.folder()), 1u) << "no temporary file left behind";

    auto loaded = store.load(5000, 88200, 1);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->encoded(), archive.encoded());

    // Saved 10 seconds ago: every series ends with 10 NaN samples.
    auto later = store.load(5010, 88200, 1);
    ASSERT_TRUE(later);
    EXPECT_EQ(later->savedAt, 5010);
    for (const auto* group : {&later->builtIn, &later->custom}) {
        EXPECT_EQ(group->totalSamples, 13);
        for (const auto& [key, series] : group->series) {
            ASSERT_EQ(series.values.size(), 13u) << key;
            EXPECT_EQ(series.values[2], float(key == "temp" ? 52 : key == "rpm" ? 1220 : 42));
            EXPECT_TRUE(std::isnan(series.values[3]) && std::isnan(series.values[12]));
        }
    }
    EXPECT_FALSE(store.load(5000 + 88200, 88200, 1)) << "too old for the capacity";

    // Saving again replaces the file whole.
    ASSERT_FALSE(store.save(sample(6000)));
    EXPECT_EQ(fileBytes(store.path()), sample(6000).encoded());
}

TEST(HistoryStoreTest, LoadIsAbsentForMissingOrDamagedFiles) {
    test::TempDir tmp;
    HistoryStore store(tmp.path());
    EXPECT_FALSE(store.load(0, 88200, 1));

    auto bytes = sample(0).encoded();
    bytes.push_back(0);
    std::ofstream(store.path(), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    EXPECT_FALSE(store.load(0, 88200, 1)) << "one byte too long";

    fs::remove(store.path());
    fs::create_directory(store.path());
    EXPECT_FALSE(store.load(0, 88200, 1)) << "a folder in the file's place";
}

// Whatever stands in the file's place, loading ends at once without reading it: a FIFO (whose opening
// would wait for a writer), an endless device, a file beyond any real history.
TEST(HistoryStoreTest, RefusesWhatIsNoOrdinaryFileOfAPlausibleSize) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
    } cases[] = {
        {"fifo", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        {"link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
        {"oversized",
         [](const fs::path& p) {
             auto bytes = sample(0).encoded();
             std::ofstream(p, std::ios::binary)
                 .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
             fs::resize_file(p, HistoryStore::maxFileBytes + 1);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir tmp;
        HistoryStore store(tmp.path());
        c.make(store.path());
        EXPECT_FALSE(store.load(0, 88200, 1));
        EXPECT_FALSE(store.load(0, 88200, 1, {"temp"}, {}));
    }
}

// Loading with the keys in use keeps those series only.
TEST(HistoryStoreTest, LoadKeepsOnlyTheSeriesInUse) {
    test::TempDir tmp;
    HistoryStore store(tmp.path());
    ASSERT_FALSE(store.save(sample(0)));
    auto loaded = store.load(0, 88200, 1, {"temp", "gpu"}, {"TC0P"});
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->builtIn.series.size(), 1u);
    EXPECT_TRUE(loaded->builtIn.series.contains("temp"));
    EXPECT_EQ(loaded->custom.series.at("TC0P").values.size(), 3u);
}

TEST(HistoryStoreTest, FailedSaveLeavesWhatWasThere) {
    test::TempDir tmp;
    // The folder cannot be created: a plain file stands where a parent folder should be.
    std::ofstream(tmp.file("blocker")) << "keep";
    HistoryStore blocked(fs::path(tmp.path()) / "blocker/Norlo");
    EXPECT_TRUE(blocked.save(sample(0)));
    EXPECT_EQ(fileBytes(tmp.file("blocker")), (std::vector<std::uint8_t>{'k', 'e', 'e', 'p'}));

    // The final rename fails (a non-empty folder holds the file's name): nothing changes, no temporary
    // file remains.
    HistoryStore store(tmp.path(), "occupied");
    fs::create_directories(store.path() / "inside");
    const auto before = entries(tmp.path());
    EXPECT_TRUE(store.save(sample(0)));
    EXPECT_TRUE(fs::is_directory(store.path() / "inside"));
    EXPECT_EQ(entries(tmp.path()), before);
}

TEST(HistoryStoreTest, FallbackFolderMustBePrivate) {
    test::TempDir tmp;
    HistoryStore::Environment env;
    env.uid = ::geteuid();
    env.tempRoot = tmp.path();
    const auto store = HistoryStore::standard(env);
    const fs::path root = fs::path(tmp.path()) / ("norlo-" + std::to_string(env.uid));

    ASSERT_FALSE(store.save(sample(1)));
    struct stat st {};
    ASSERT_EQ(::lstat(root.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(store.load(1, 88200, 1));

    // Opened up to others after the fact: neither read nor written.
    ASSERT_EQ(::chmod(root.c_str(), 0777), 0);
    EXPECT_FALSE(store.load(1, 88200, 1));
    EXPECT_TRUE(store.save(sample(2)));
    ASSERT_EQ(::chmod(root.c_str(), 0700), 0);

    // A link planted in its place is refused, and nothing is written where it points.
    fs::rename(root, tmp.file("elsewhere"));
    fs::create_directory_symlink(tmp.file("elsewhere"), root);
    EXPECT_TRUE(store.save(sample(3)));
    EXPECT_EQ(fileBytes(fs::path(tmp.file("elsewhere")) / "Norlo/history.bin"), sample(1).encoded());

    EXPECT_TRUE(HistoryStore::ensurePrivateDirectory(tmp.file("elsewhere"), env.uid + 1, false))
        << "another user's folder";
}

} // namespace
