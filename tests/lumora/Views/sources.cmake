list(APPEND LUMORA_TEST_SOURCES
    Views/HostingViewsTest.cpp
    Views/PhotoStackTest.cpp
)
