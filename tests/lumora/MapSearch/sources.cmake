list(APPEND LUMORA_TEST_SOURCES
    MapSearch/MapSearchTest.cpp)
