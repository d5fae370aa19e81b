list(APPEND LUMORA_TEST_SOURCES
    LocationUsage/LocationUsageCodingTest.cpp
    LocationUsage/LocationUsageFixture.h
    LocationUsage/LocationUsageRepositoryTest.cpp
    LocationUsage/MapFakes.h
    LocationUsage/MapSnapshotterRepositoryTest.cpp)
