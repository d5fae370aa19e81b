/*
 * Tests the registration that puts the photo library repositories into a di::Container, first over
 * a library already registered and then on an empty container. In each case every part is resolved
 * twice and the two results are compared by pointer, which shows that one instance is kept for the
 * container's life. The first case also subscribes to authorization, to check that the repository
 * it resolved really drives the registered library's declining prompt.
 */
#include <gtest/gtest.h>

#include "PhotoLibrary/PhotoLibraryFixture.h"
#include "di/Container.h"
#include "kit/photos/ImageManager.h"
#include "lumora/Platform/PhotoLibrary/FetchedCollectionRepository.h"
#include "lumora/Platform/PhotoLibrary/ImageManagerSource.h"
#include "lumora/Platform/PhotoLibrary/PhotoLibraryRegistration.h"
#include "support/TemporaryHome.h"

using namespace photo_library_test;

namespace {

class PhotoLibraryRegistrationTest : public PhotoLibraryTest {};

// Both repositories are one instance each for the container's life, built over the library
// that was already registered.
TEST_F(PhotoLibraryRegistrationTest, RegistersBothRepositoriesOverTheRegisteredLibrary) {
    di::Container container;
    // The library's prompt declines, and it is registered before the repositories, so they must
    // pick up this library rather than make their own.
    auto library = openLibrary(declined());
    container.registerInstance(library);
    registerPhotoLibraryRepositories(container);

    auto photoLibrary = container.resolve<PhotoLibraryRepositoryType>();
    ASSERT_TRUE(photoLibrary) << photoLibrary.error().message();
    // The concrete repository and its interface type must resolve to the very same object, so the
    // concrete pointer is cast up before the pointers are compared.
    EXPECT_EQ(photoLibrary.value(), std::static_pointer_cast<PhotoLibraryRepositoryType>(
                                        container.resolve<PhotoLibraryRepository>().value()));
    EXPECT_EQ(container.resolve<PhotoLibraryRepositoryType>().value(), photoLibrary.value());
    auto selected = container.resolve<FetchedCollectionRepositoryType>();
    ASSERT_TRUE(selected);
    EXPECT_EQ(container.resolve<FetchedCollectionRepositoryType>().value(), selected.value());
    // The container returns the exact library that was registered, not a copy.
    EXPECT_EQ(container.resolve<kit::photos::PhotoLibrary>().value(), library);

    Recorder<PhotoLibraryPermission> permission;
    auto subscription = photoLibrary->authorization().subscribe(permission.observer());
    // Two values are awaited but only the last is checked, so the first value is left unpinned;
    // the decline must be where the stream settles.
    ASSERT_TRUE(permission.waitForValues(2));
    EXPECT_EQ(permission.values().back(), PhotoLibraryPermission::denied);
    // One prompt in all, so resolving and subscribing asked the user only once.
    EXPECT_EQ(prompts(), 1);
    subscription.dispose();
}

// On an empty container the registration brings its own library and image manager, and every
// part can be made, once for the container's life.
TEST_F(PhotoLibraryRegistrationTest, RegistersTheLibraryAndImagesWhenMissing) {
    // Declared before the container, so it is destroyed after it and outlives everything the
    // container built.
    TemporaryHome home;
    di::Container container;
    registerPhotoLibraryRepositories(container);

    auto library = container.resolve<kit::photos::PhotoLibrary>();
    ASSERT_TRUE(library) << library.error().message();
    auto manager = container.resolve<kit::photos::ImageManager>();
    ASSERT_TRUE(manager) << manager.error().message();
    auto images = container.resolve<AssetImageSource>();
    ASSERT_TRUE(images) << images.error().message();
    // The image source the registration supplies must be an ImageManagerSource; otherwise the cast
    // yields null.
    EXPECT_NE(std::dynamic_pointer_cast<ImageManagerSource>(images.value()), nullptr);
    auto photoLibrary = container.resolve<PhotoLibraryRepositoryType>();
    ASSERT_TRUE(photoLibrary) << photoLibrary.error().message();
    auto selected = container.resolve<FetchedCollectionRepositoryType>();
    ASSERT_TRUE(selected) << selected.error().message();

    // A second round of resolves must give back the very objects of the first round.
    EXPECT_EQ(container.resolve<kit::photos::PhotoLibrary>().value(), library.value());
    EXPECT_EQ(container.resolve<kit::photos::ImageManager>().value(), manager.value());
    EXPECT_EQ(container.resolve<AssetImageSource>().value(), images.value());
    EXPECT_EQ(container.resolve<PhotoLibraryRepositoryType>().value(), photoLibrary.value());
    EXPECT_EQ(container.resolve<FetchedCollectionRepositoryType>().value(), selected.value());
}

}  // namespace
