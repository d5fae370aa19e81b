list(APPEND LUMORA_TEST_SOURCES
    Location/LocationEventTest.cpp
    Location/GeocoderRepositoryTest.cpp
    Location/LocationPermissionPromptTest.cpp
    Location/LocationRegistrationTest.cpp
    Location/LocationRepositoryTest.cpp)
list(APPEND LUMORA_TEST_SOURCES Location/LocationScreenTest.cpp)
list(APPEND LUMORA_TEST_SOURCES Location/LocationViewTest.cpp)
