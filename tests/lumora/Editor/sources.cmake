list(APPEND LUMORA_TEST_SOURCES
    Editor/EditorEndToEndTest.cpp
    Editor/EditorFeatureTest.cpp
    Editor/EditorScreenTest.cpp
    Editor/EditorTestSupport.cpp
    Editor/EditorTestSupport.h)
