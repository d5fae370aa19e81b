list(APPEND LUMORA_SOURCES
    Platform/Location/GeocoderRepository.cpp
    Platform/Location/LocationPermission.cpp
    Platform/Location/LocationPermissionPrompt.cpp
    Platform/Location/LocationRegistration.cpp
    Platform/Location/LocationRepository.cpp
    Platform/Location/LocationUseCases.cpp)
list(APPEND LUMORA_LINK_LIBRARIES kit_location kit_maps)
