list(APPEND LUMORA_TEST_SOURCES
    AssetsProcessor/AssetsBatchTest.cpp
    AssetsProcessor/AssetsProcessorTest.cpp
    AssetsProcessor/LibraryFiles.cpp
    AssetsProcessor/LibraryFiles.h
    AssetsProcessor/SharedImageLookupTest.cpp)
