/*
 * Exercises how a photo library decides access: a FolderGrant from a prompt fixes the status for
 * plain and read-write requests, is stored so a reopened library does not ask again, and can later
 * be widened, narrowed or revoked with fetches and observers following. Each test opens a library
 * through the LibraryTest fixture and drives requestAuthorization, either through the request
 * helper or with promises whose futures are waited on for at most ten seconds, because answers
 * arrive on another thread. A headless prompt and teardown of a library from inside its own
 * handler are covered too.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <future>

#include "LibraryFixture.h"

namespace kit::photos::testing {
namespace {

using Status = AuthorizationStatus;

class AuthorizationTest : public LibraryTest {};

TEST_F(AuthorizationTest, TheGrantDecidesTheStatus) {
    const fs::path lib = folder("lib");
    const fs::path pictures = folder("Pictures");
    struct Case {
        const char* name;
        FolderGrant grant;
        Status plain;
        Status readWrite;
        std::vector<fs::path> folders;
    };
    // whole() grants a full library and only() a chosen set, which reads as limited for read-write
    // but authorized for a plain request; an empty grant or a folder that does not exist is
    // denied, and whole({}) falls back to the Pictures folder under the root.
    const Case cases[] = {
        {"whole library", whole({lib}), Status::authorized, Status::authorized, {lib}},
        {"chosen folders", only({lib}), Status::authorized, Status::limited, {lib}},
        {"declined", {}, Status::denied, Status::denied, {}},
        {"missing folder", whole({root() / "missing"}), Status::denied, Status::denied, {}},
        {"Pictures by default", whole({}), Status::authorized, Status::authorized, {pictures}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the stored index between cases so each library opens as notDetermined instead of
        // carrying the previous case's answer.
        fs::remove_all(root() / "index");
        auto library = open(c.grant);
        EXPECT_EQ(library->authorizationStatus(), Status::notDetermined);
        // Read-write is asked first; the plain request a few lines down is then answered from the
        // same grant.
        EXPECT_EQ(request(*library, AccessLevel::readWrite), c.readWrite);
        EXPECT_EQ(library->authorizationStatus(), c.plain);
        EXPECT_EQ(library->authorizationStatus(AccessLevel::readWrite), c.readWrite);
        EXPECT_EQ(request(*library, std::nullopt), c.plain);
        EXPECT_EQ(library->grantedFolders(), c.folders);
    }
}

TEST_F(AuthorizationTest, PromptsOnceAndRemembersTheAnswer) {
    const fs::path lib = folder("lib");
    writeJpeg(lib / "a.jpg");
    // The prompt hands its reply callback out through this promise, so the test decides when and
    // what to answer; a second prompt would make set_value throw, and the count checked at the end
    // rules it out as well.
    std::promise<std::function<void(FolderGrant)>> asked;
    std::atomic<int> prompts{0};
    PhotoLibraryOptions o = options({});
    o.prompt = [&](std::function<void(FolderGrant)> reply) {
        ++prompts;
        asked.set_value(std::move(reply));
    };
    {
        auto library = openWith(o);
        // Two requests while the prompt is open share its answer.
        std::promise<Status> first;
        std::promise<Status> second;
        library->requestAuthorization(AccessLevel::readWrite,
                                      [&](Status s) { first.set_value(s); });
        // Queued while the prompt is still open, so both this and the read-write request must be
        // settled by the single reply sent below.
        library->requestAuthorization([&](Status s) { second.set_value(s); });
        auto reply = asked.get_future();
        ASSERT_EQ(reply.wait_for(10s), std::future_status::ready);
        // Answering with chosen folders gives limited to the read-write request and authorized to
        // the plain one.
        reply.get()(only({lib}));
        auto firstStatus = first.get_future();
        auto secondStatus = second.get_future();
        ASSERT_EQ(firstStatus.wait_for(10s), std::future_status::ready);
        ASSERT_EQ(secondStatus.wait_for(10s), std::future_status::ready);
        EXPECT_EQ(firstStatus.get(), Status::limited);
        EXPECT_EQ(secondStatus.get(), Status::authorized);
        // Waits for indexing of the granted folder so the count below finds a.jpg.
        library->waitUntilIndexed();
        EXPECT_EQ(
            library->fetchAssets(smartAlbum(*library, CollectionSubtype::smartAlbumUserLibrary))
                .count(),
            1u);
    }
    // Reopening with the same options must read the saved grant: still limited, with prompts left
    // at one.
    auto reopened = openWith(o);
    EXPECT_EQ(reopened->authorizationStatus(AccessLevel::readWrite), Status::limited);
    EXPECT_EQ(request(*reopened), Status::limited);
    EXPECT_EQ(prompts.load(), 1);
}

TEST_F(AuthorizationTest, LimitedSeesOnlyChosenFoldersUntilThePickerAddsMore) {
    const fs::path trips = folder("Pictures/Trips");
    const fs::path family = folder("Pictures/Family");
    writeJpeg(trips / "rome.jpg");
    writeJpeg(family / "birthday.jpg");
    auto library = open(only({trips}));
    ASSERT_EQ(request(*library), Status::limited);
    const AssetCollection all = smartAlbum(*library, CollectionSubtype::smartAlbumUserLibrary);
    // Only rome.jpg lies under the chosen Trips folder; birthday.jpg in Family stays hidden.
    EXPECT_EQ(filenames(library->fetchAssets(all)), std::vector<std::string>{"rome.jpg"});

    std::promise<Status> added;
    // A nonexistent folder is passed along with Family; the granted list afterwards holds only
    // trips and family, so it is dropped without failing the call.
    library->addLimitedFolders({family, root() / "missing"}, [&](Status s) { added.set_value(s); });
    auto status = added.get_future();
    ASSERT_EQ(status.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(status.get(), Status::limited);
    library->waitUntilIndexed();
    EXPECT_EQ(library->grantedFolders(), (std::vector<fs::path>{trips, family}));
    EXPECT_EQ(library->fetchAssets(all).count(), 2u);
}

TEST_F(AuthorizationTest, ChangingTheGrantWidensNarrowsOrRevokes) {
    const fs::path pictures = folder("Pictures");
    const fs::path trips = folder("Pictures/Trips");
    const fs::path family = folder("Pictures/Family");
    writeJpeg(trips / "rome.jpg");
    writeJpeg(family / "birthday.jpg");
    auto library = open(only({trips}));
    ASSERT_EQ(request(*library), Status::limited);
    const AssetCollection all = smartAlbum(*library, CollectionSubtype::smartAlbumUserLibrary);
    auto observer = std::make_shared<RecordingObserver>();
    library->registerChangeObserver(observer);

    // Changes the grant, waits for its answer and for reindexing, then returns the status, so each
    // check after a call sees the library in its new state.
    auto change = [&](FolderGrant grant) {
        std::promise<Status> done;
        library->changeFolderGrant(std::move(grant), [&](Status s) { done.set_value(s); });
        auto status = done.get_future();
        EXPECT_EQ(status.wait_for(10s), std::future_status::ready);
        library->waitUntilIndexed();
        return status.get();
    };
    // whole({}) widens to Pictures, which holds both subfolders, so both photos appear.
    EXPECT_EQ(change(whole({})), Status::authorized);
    EXPECT_EQ(library->fetchAssets(all).count(), 2u);

    // Taken before narrowing so the observer's removed list can be matched against it.
    const std::string rome =
        library->fetchAssets(folderAlbum(*library, trips)).object(0).localIdentifier;
    EXPECT_EQ(change(only({family})), Status::limited);
    EXPECT_EQ(filenames(library->fetchAssets(all)), std::vector<std::string>{"birthday.jpg"});
    ASSERT_FALSE(observer->seen().empty());
    EXPECT_EQ(observer->seen().back().removed, std::vector<std::string>{rome});

    // An empty grant revokes everything, and a later request also reads denied.
    EXPECT_EQ(change({}), Status::denied);
    EXPECT_EQ(library->fetchAssets(all).count(), 0u);
    EXPECT_EQ(request(*library), Status::denied);
}

TEST_F(AuthorizationTest, WithoutAGrantNothingIsFetched) {
    const fs::path lib = folder("lib");
    writeJpeg(lib / "a.jpg");
    auto library = open({});
    // Before any request the collection list is already empty; after the denied answer neither a
    // date range from 1970 to 2100 nor the album list finds a.jpg.
    EXPECT_EQ(
        library->fetchAssetCollections(CollectionType::smartAlbum, CollectionSubtype::any).count(),
        0u);
    ASSERT_EQ(request(*library), Status::denied);
    EXPECT_EQ(library->fetchAssets(CreationDateRange{utc(1970, 1, 1), utc(2100, 1, 1)}).count(),
              0u);
    EXPECT_EQ(library->fetchAssetCollections(CollectionType::album, CollectionSubtype::any).count(),
              0u);
}

TEST(HeadlessPrompt, GrantsTheFolderFromTheEnvironmentOrSettingOrDeclines) {
    // Runs a FolderPrompt in place by capturing the grant its reply receives; the result is read
    // right after the call, so the headless prompt has to reply before returning.
    auto answer = [](const FolderPrompt& prompt) {
        FolderGrant result;
        prompt([&](FolderGrant g) { result = std::move(g); });
        return result;
    };
    ::unsetenv("LUMORA_LIBRARY_DIR");
    EXPECT_EQ(answer(headlessFolderPrompt()).scope, FolderGrant::Scope::declined);
    const FolderGrant configured = answer(headlessFolderPrompt(fs::path("/srv/photos")));
    EXPECT_EQ(configured.scope, FolderGrant::Scope::wholeLibrary);
    EXPECT_EQ(configured.folders, std::vector<fs::path>{"/srv/photos"});

    ::setenv("LUMORA_LIBRARY_DIR", "/data/library", 1);
    const FolderGrant fromEnv = answer(headlessFolderPrompt(fs::path("/srv/photos")));
    EXPECT_EQ(fromEnv.folders, std::vector<fs::path>{"/data/library"});
    ::unsetenv("LUMORA_LIBRARY_DIR");
}

// A handler may hold the last reference to the library; letting go of it there ends the library on
// its own worker thread, which must neither wait for itself nor skip what is still queued.
TEST_F(AuthorizationTest, TheLastReferenceMayGoInsideAHandler) {
    // Holds the last library reference and signals only once reset has returned, so the future
    // shows that the library's teardown has finished.
    struct Keeper {
        std::shared_ptr<PhotoLibrary> library;
        std::promise<void> gone;
        ~Keeper() {
            library.reset();
            gone.set_value();
        }
    };
    auto keeper = std::make_shared<Keeper>();
    keeper->library = open(whole({folder("lib")}));
    auto gone = keeper->gone.get_future();
    // Raw pointer kept for the call because the keeper itself is about to be moved into the
    // handler.
    PhotoLibrary* library = keeper->library.get();
    std::promise<Status> answered;
    // The keeper travels inside the handler, so destroying the handler on the worker thread drops
    // the library's last reference there.
    library->requestAuthorization(
        [&answered, keeper = std::move(keeper)](Status s) mutable { answered.set_value(s); });
    auto status = answered.get_future();
    ASSERT_EQ(status.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(status.get(), Status::authorized);
    // If teardown waited on its own thread or dropped queued work, gone would never be set and
    // this wait would time out.
    ASSERT_EQ(gone.wait_for(10s), std::future_status::ready);
}

}  // namespace
}  // namespace kit::photos::testing
