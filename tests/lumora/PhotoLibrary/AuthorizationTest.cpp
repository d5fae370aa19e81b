/*
 * Tests how the photo library repository turns the platform's authorization status into the app's
 * PhotoLibraryPermission, both as a plain mapping and as a stream. Each stream test opens a real
 * library through the fixture, whose prompt answers with a fixed folder grant and counts how often
 * it is shown. It then subscribes to authorization() and records what arrives, waiting for the
 * library's own delivering thread. Grants are also changed straight on the library, to check that
 * an open stream follows and that a later subscriber starts from the new status.
 */
#include <gtest/gtest.h>

#include <future>

#include "PhotoLibrary/PhotoLibraryFixture.h"
#include "lumora/Platform/PhotoLibrary/PhotoLibraryRepository.h"
#include "lumora/Platform/PhotoLibrary/PhotoLibraryUseCases.h"
#include "rx/ImmediateScheduler.h"

using namespace photo_library_test;
using kit::photos::AuthorizationStatus;
using kit::photos::FolderGrant;

namespace {

using Context = RepositoryContext<ObservePhotoLibraryAuthorizationFromHolder>;

class PhotoLibraryAuthorizationTest : public PhotoLibraryTest {
protected:
    // Each call builds a new repository over the given library, with no image source and the
    // immediate scheduler, so the test has no scheduler of its own to run.
    std::shared_ptr<PhotoLibraryRepository> repository(
        const std::shared_ptr<kit::photos::PhotoLibrary>& library) {
        return std::make_shared<PhotoLibraryRepository>(library, nullptr,
                                                        rx::ImmediateScheduler::instance());
    }
};

// Restricted folds into denied, and so does a value outside the enum (42). isAccessGranted is then
// true for authorized and limited and false for denied and notAsk.
TEST(PhotoLibraryPermissionTest, MapsEveryPlatformStatus) {
    struct Case {
        AuthorizationStatus status;
        PhotoLibraryPermission expected;
    };
    const Case cases[] = {
        {AuthorizationStatus::notDetermined, PhotoLibraryPermission::notAsk},
        {AuthorizationStatus::restricted, PhotoLibraryPermission::denied},
        {AuthorizationStatus::denied, PhotoLibraryPermission::denied},
        {AuthorizationStatus::authorized, PhotoLibraryPermission::authorized},
        {AuthorizationStatus::limited, PhotoLibraryPermission::limited},
        {static_cast<AuthorizationStatus>(42), PhotoLibraryPermission::denied},
    };
    for (const auto& c : cases) {
        // Streaming the raw int names the failing status in gtest's output.
        EXPECT_EQ(photoLibraryPermission(c.status), c.expected) << static_cast<int>(c.status);
    }
    EXPECT_TRUE(isAccessGranted(PhotoLibraryPermission::authorized));
    EXPECT_TRUE(isAccessGranted(PhotoLibraryPermission::limited));
    EXPECT_FALSE(isAccessGranted(PhotoLibraryPermission::denied));
    EXPECT_FALSE(isAccessGranted(PhotoLibraryPermission::notAsk));
}

// A fresh library is not determined: the stream says so, prompts, then reports the answer.
// A grant of chosen folders reads as authorized to the plain query and must come out limited.
TEST_F(PhotoLibraryAuthorizationTest, ReportsTheStatusBeforeAndAfterThePrompt) {
    struct Case {
        const char* name;
        FolderGrant grant;
        PhotoLibraryPermission answer;
    };
    // Each case gives the grant the prompt answers with and the permission the stream must report
    // after it.
    const Case cases[] = {
        {"whole library", whole(), PhotoLibraryPermission::authorized},
        {"chosen folders", only({folder("Chosen")}), PhotoLibraryPermission::limited},
        {"declined", declined(), PhotoLibraryPermission::denied},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A separate database file per case, so each case starts from its own undetermined index.
        auto library = openLibrary(c.grant, std::string(c.name) + ".sqlite");
        Recorder<PhotoLibraryPermission> recorder;
        // Subscribing is what runs the prompt: the stream first says notAsk, then the mapped
        // answer.
        auto subscription = repository(library)->authorization().subscribe(recorder.observer());
        // Waits, up to the Recorder's ten seconds, for the library's thread to deliver both
        // values.
        ASSERT_TRUE(recorder.waitForValues(2));
        EXPECT_EQ(recorder.values(),
                  (std::vector<PhotoLibraryPermission>{PhotoLibraryPermission::notAsk, c.answer}));
        subscription.dispose();
    }
}

// A chosen-folders grant, which the library's plain status reports as authorized once answered,
// yet the repository must keep reporting limited.
TEST_F(PhotoLibraryAuthorizationTest, LimitedAccessStaysLimitedOnceDetermined) {
    auto library = openLibrary(only({folder("Chosen")}));
    // No prompt has run yet, because nothing has subscribed.
    ASSERT_EQ(library->authorizationStatus(), AuthorizationStatus::notDetermined);
    {
        Recorder<PhotoLibraryPermission> first;
        // This first stream runs the prompt and records notAsk and then the answer; the scope ends
        // it.
        auto subscription = repository(library)->authorization().subscribe(first.observer());
        ASSERT_TRUE(first.waitForValues(2));
        subscription.dispose();
    }
    // The library itself now says authorized for a folder grant, which is exactly what the
    // repository must refine to limited.
    ASSERT_EQ(library->authorizationStatus(), AuthorizationStatus::authorized);

    Recorder<PhotoLibraryPermission> recorder;
    auto subscription = repository(library)->authorization().subscribe(recorder.observer());
    // drain issues another authorization request and waits for indexing, so anything that request
    // would add to this stream has already arrived.
    drain(*library);
    // The prompt's repeated answer is the same status, so it is not reported twice.
    EXPECT_EQ(recorder.values(),
              std::vector<PhotoLibraryPermission>{PhotoLibraryPermission::limited});
    // Only the first subscription showed the prompt; the second subscription and drain's request
    // found the status already determined.
    EXPECT_EQ(prompts(), 1);
    subscription.dispose();
}

// While subscribed, a newcomer gets the latest status replayed without a new request; once
// everyone has left, the next subscriber reads the status afresh.
TEST_F(PhotoLibraryAuthorizationTest, ReplaysWhileObservedAndStartsAgainAfterEveryoneLeft) {
    auto library = openLibrary(whole());
    auto photoLibrary = repository(library);
    // The first subscriber goes through the use case and the joining one straight through the
    // repository, and the test expects both to see one shared stream.
    Context context(photoLibrary);

    Recorder<PhotoLibraryPermission> first;
    auto firstSubscription = context.photoLibraryAuthorization().subscribe(first.observer());
    ASSERT_TRUE(first.waitForValues(2));

    Recorder<PhotoLibraryPermission> joining;
    // The joining subscriber is checked with no wait, so the latest value must be replayed at
    // subscription and with no new request.
    auto joiningSubscription = photoLibrary->authorization().subscribe(joining.observer());
    EXPECT_EQ(joining.values(),
              std::vector<PhotoLibraryPermission>{PhotoLibraryPermission::authorized});
    // Both leave here, so the stream has no observers left.
    firstSubscription.dispose();
    joiningSubscription.dispose();

    std::promise<void> changed;
    // The promise blocks until the library reports the narrowed grant applied, so the next
    // subscriber cannot read the status before the change.
    library->changeFolderGrant(only({folder("Chosen")}),
                               [&](AuthorizationStatus) { changed.set_value(); });
    changed.get_future().wait();

    Recorder<PhotoLibraryPermission> later;
    auto laterSubscription = photoLibrary->authorization().subscribe(later.observer());
    ASSERT_TRUE(later.waitForValues(1));
    // The newcomer reads afresh and sees limited, not the authorized that was last replayed.
    EXPECT_EQ(later.values().front(), PhotoLibraryPermission::limited);
    // The first recorder, disposed before the change, received nothing more.
    EXPECT_EQ(first.values(),
              (std::vector<PhotoLibraryPermission>{PhotoLibraryPermission::notAsk,
                                                   PhotoLibraryPermission::authorized}));
    laterSubscription.dispose();
}

// The settings page and the grid's banner change the grant straight on the library: a stream
// already open follows, and a later subscriber starts from the new status.
TEST_F(PhotoLibraryAuthorizationTest, FollowsGrantsMadeAfterItStarted) {
    struct Case {
        const char* name;
        FolderGrant opened;
        FolderGrant chosen;
        PhotoLibraryPermission before;
        PhotoLibraryPermission after;
    };
    const auto trip = folder("Trip");
    const auto home = folder("Home");
    // Each case opens with one grant, then changes it to another while a stream is open.
    const Case cases[] = {
        {"whole library after declining", declined(), whole(), PhotoLibraryPermission::denied,
         PhotoLibraryPermission::authorized},
        {"one folder after declining", declined(), only({trip}), PhotoLibraryPermission::denied,
         PhotoLibraryPermission::limited},
        {"access withdrawn", whole(), declined(), PhotoLibraryPermission::authorized,
         PhotoLibraryPermission::denied},
        {"a limited grant widened", only({trip}), whole(), PhotoLibraryPermission::limited,
         PhotoLibraryPermission::authorized},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto library = openLibrary(c.opened, std::string(c.name) + ".sqlite");
        // drain answers the prompt with `opened` and finishes indexing before the repository
        // exists, so the stream begins from a determined status and gives one value.
        drain(*library);
        auto photoLibrary = repository(library);
        Recorder<PhotoLibraryPermission> open;
        auto subscription = photoLibrary->authorization().subscribe(open.observer());
        ASSERT_TRUE(open.waitForValues(1));
        EXPECT_EQ(open.values().front(), c.before);

        // The change goes to the library, not the repository, and has no callback, so waitUntil
        // waits for the stream to catch up.
        library->changeFolderGrant(c.chosen);
        ASSERT_TRUE(open.waitUntil([&](const auto& values) { return values.back() == c.after; }))
            << "the open stream still says " << open.values().back();
        // Exactly two values: the starting status is not repeated and nothing comes between.
        EXPECT_EQ(open.values(), (std::vector<PhotoLibraryPermission>{c.before, c.after}));

        Recorder<PhotoLibraryPermission> later;
        // Subscribed while the first stream is still open, so the current value is replayed at
        // once.
        auto laterSubscription = photoLibrary->authorization().subscribe(later.observer());
        EXPECT_EQ(later.values(), std::vector<PhotoLibraryPermission>{c.after});
        // Adding folders to a grant that stays limited is no news.
        std::promise<void> added;
        // Adds Home to the grant and waits for its callback; in every case the drain that follows
        // leaves the open stream at two values.
        library->addLimitedFolders({home}, [&](AuthorizationStatus) { added.set_value(); });
        added.get_future().wait();
        drain(*library);
        EXPECT_EQ(open.values().size(), 2u);
        subscription.dispose();
        laterSubscription.dispose();
    }
}

}  // namespace
