# The app driven from its window, and `lumora share` handing photos to it.
list(APPEND LUMORA_TEST_SOURCES
    EndToEnd/AppWindowFixture.cpp
    EndToEnd/EditingFlowTest.cpp
    EndToEnd/DropFlowTest.cpp)
list(APPEND LUMORA_TEST_SOURCES EndToEnd/LocationFlowFixture.cpp EndToEnd/LocationFlowTest.cpp)
list(APPEND LUMORA_TEST_SOURCES EndToEnd/PhotosSourceFlowTest.cpp EndToEnd/LocationListFlowTest.cpp)
list(APPEND LUMORA_TEST_SOURCES EndToEnd/KeyboardFlowTest.cpp)
