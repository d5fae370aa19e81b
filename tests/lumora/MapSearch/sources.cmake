list(APPEND LUMORA_TEST_SOURCES
    MapSearch/MapSearchFeatureTest.cpp
    MapSearch/MapSearchTest.cpp
    MapSearch/TypedCoordinateTest.cpp)
