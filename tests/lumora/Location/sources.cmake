list(APPEND LUMORA_TEST_SOURCES
    Location/GeocoderRepositoryTest.cpp
    Location/LocationPermissionPromptTest.cpp
    Location/LocationRegistrationTest.cpp
    Location/LocationRepositoryTest.cpp)
