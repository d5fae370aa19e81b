list(APPEND LUMORA_TEST_SOURCES
    LocationPhotos/LocationPhotosFixture.cpp
    LocationPhotos/LocationPhotosFixture.h
    LocationPhotos/LocationPhotosScreenTest.cpp
    LocationPhotos/LocationPhotosViewModelTest.cpp)
