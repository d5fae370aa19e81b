#include <gtest/gtest.h>

#include "PhotoLibrary/PhotoLibraryFixture.h"
#include "di/Container.h"
#include "lumora/Platform/PhotoLibrary/FetchedCollectionRepository.h"
#include "lumora/Platform/PhotoLibrary/PhotoLibraryRegistration.h"

using namespace photo_library_test;

namespace {

class PhotoLibraryRegistrationTest : public PhotoLibraryTest {};

// Both repositories are one instance each for the container's life, built over the library
// that was already registered.
TEST_F(PhotoLibraryRegistrationTest, RegistersBothRepositoriesOverTheRegisteredLibrary) {
    di::Container container;
    auto library = openLibrary(declined());
    container.registerInstance(library);
    registerPhotoLibraryRepositories(container);

    auto photoLibrary = container.resolve<PhotoLibraryRepositoryType>();
    ASSERT_TRUE(photoLibrary) << photoLibrary.error().message();
    EXPECT_EQ(photoLibrary.value(), std::static_pointer_cast<PhotoLibraryRepositoryType>(
                                        container.resolve<PhotoLibraryRepository>().value()));
    EXPECT_EQ(container.resolve<PhotoLibraryRepositoryType>().value(), photoLibrary.value());
    auto selected = container.resolve<FetchedCollectionRepositoryType>();
    ASSERT_TRUE(selected);
    EXPECT_EQ(container.resolve<FetchedCollectionRepositoryType>().value(), selected.value());
    EXPECT_EQ(container.resolve<kit::photos::PhotoLibrary>().value(), library);

    Recorder<PhotoLibraryPermission> permission;
    auto subscription = photoLibrary->authorization().subscribe(permission.observer());
    ASSERT_TRUE(permission.waitForValues(2));
    EXPECT_EQ(permission.values().back(), PhotoLibraryPermission::denied);
    EXPECT_EQ(prompts(), 1);
    subscription.dispose();
}

TEST_F(PhotoLibraryRegistrationTest, RegistersTheLibraryAndImagesWhenMissing) {
    di::Container container;
    registerPhotoLibraryRepositories(container);
    EXPECT_TRUE(container.isRegistered<kit::photos::PhotoLibrary>());
    EXPECT_TRUE(container.isRegistered<AssetImageSource>());
    EXPECT_TRUE(container.isRegistered<PhotoLibraryRepositoryType>());
    EXPECT_TRUE(container.isRegistered<FetchedCollectionRepositoryType>());
}

}  // namespace
