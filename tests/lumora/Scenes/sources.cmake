list(APPEND LUMORA_TEST_SOURCES
    Scenes/FinishTest.cpp
)
