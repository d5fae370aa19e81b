list(APPEND LUMORA_TEST_SOURCES
    Editor/EditorFeatureTest.cpp
    Editor/EditorTestSupport.cpp
    Editor/EditorTestSupport.h)
