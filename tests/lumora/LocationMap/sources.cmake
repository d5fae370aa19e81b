list(APPEND LUMORA_TEST_SOURCES
    LocationMap/LocationMapSceneTest.cpp
    LocationMap/LocationMapScreenTest.cpp
    LocationMap/LocationMapTestSupport.h
    LocationMap/LocationMapViewModelTest.cpp
    LocationMap/PassThroughViewTest.cpp)
