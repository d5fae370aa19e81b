list(APPEND LUMORA_TEST_SOURCES
    PhotoGrid/GridFixture.cpp
    PhotoGrid/GridFixture.h
    PhotoGrid/PhotoCollectionCellTest.cpp
    PhotoGrid/PhotoGridKeysTest.cpp
    PhotoGrid/PhotoLibrarySceneTest.cpp
    PhotoGrid/PhotoLibraryScreenTest.cpp
    PhotoGrid/PhotoLibraryViewModelTest.cpp)
