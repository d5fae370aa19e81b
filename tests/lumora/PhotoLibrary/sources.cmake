list(APPEND LUMORA_TEST_SOURCES
    PhotoLibrary/AccessPromptTest.cpp
    PhotoLibrary/AlbumChangesTest.cpp
    PhotoLibrary/AssetsTest.cpp
    PhotoLibrary/AuthorizationTest.cpp
    PhotoLibrary/ImageTest.cpp
    PhotoLibrary/IndexingTest.cpp
    PhotoLibrary/PhotoLibraryFixture.cpp
    PhotoLibrary/PhotoLibraryFixture.h
    PhotoLibrary/RegistrationTest.cpp
    PhotoLibrary/SelectedCollectionTest.cpp
    PhotoLibrary/SharedPhotoAssetsTest.cpp
    PhotoLibrary/SmartAlbumTitlesTest.cpp)
