list(APPEND LUMORA_TEST_SOURCES
    LocationMap/LocationMapTestSupport.h
    LocationMap/LocationMapViewModelTest.cpp)
