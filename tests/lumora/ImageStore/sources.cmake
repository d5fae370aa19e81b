list(APPEND LUMORA_TEST_SOURCES
    ImageStore/ImageStoreTest.cpp)
