list(APPEND LUMORA_TEST_SOURCES
    Editor/EditorBatchFeatureTest.cpp
    Editor/EditorBatchScreenTest.cpp
    Editor/EditorEndToEndTest.cpp
    Editor/EditorFeatureTest.cpp
    Editor/EditorScreenTest.cpp
    Editor/EditorTestSupport.cpp
    Editor/EditorTestSupport.h)
