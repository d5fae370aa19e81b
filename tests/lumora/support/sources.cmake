list(APPEND LUMORA_TEST_SOURCES
    support/PhotoFiles.cpp
    support/PhotoFiles.h)
