list(APPEND LUMORA_TEST_SOURCES
    PhotoGrid/GridFixture.cpp
    PhotoGrid/GridFixture.h
    PhotoGrid/PhotoLibraryViewModelTest.cpp)
