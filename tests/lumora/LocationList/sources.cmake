list(APPEND LUMORA_TEST_SOURCES
    LocationList/LocationListTestSupport.h
    LocationList/LocationListViewModelTest.cpp
    LocationList/LocationListScreenTest.cpp)
