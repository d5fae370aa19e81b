list(APPEND LUMORA_TEST_SOURCES
    LocationMap/LocationMapScreenTest.cpp
    LocationMap/LocationMapTestSupport.h
    LocationMap/LocationMapViewModelTest.cpp
    LocationMap/PassThroughViewTest.cpp)
