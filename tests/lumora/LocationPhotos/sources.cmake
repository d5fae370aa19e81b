list(APPEND LUMORA_TEST_SOURCES
    LocationPhotos/LocationPhotosFixture.cpp
    LocationPhotos/LocationPhotosFixture.h
    LocationPhotos/LocationPhotosSceneTest.cpp
    LocationPhotos/LocationPhotosScreenTest.cpp
    LocationPhotos/LocationPhotosViewModelTest.cpp
    LocationPhotos/PhotoPreviewCollectionCellTest.cpp)
