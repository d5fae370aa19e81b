list(APPEND LUMORA_TEST_SOURCES
    MapSearch/MapSearchFeatureTest.cpp
    MapSearch/MapSearchScreenTest.cpp
    MapSearch/MapSearchTest.cpp
    MapSearch/TypedCoordinateTest.cpp)
