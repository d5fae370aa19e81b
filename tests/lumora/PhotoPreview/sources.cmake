# The photo preview: its feature, small views and the presented controller.
list(APPEND LUMORA_TEST_SOURCES
    PhotoPreview/PhotoPreviewControllerTest.cpp
    PhotoPreview/PhotoPreviewFeatureTest.cpp
    PhotoPreview/PhotoPreviewViewsTest.cpp)
