list(APPEND LUMORA_TEST_SOURCES
    Filters/FiltersTest.cpp
)
