list(APPEND LUMORA_TEST_SOURCES
    MapTiles/MapTilesTest.cpp)
