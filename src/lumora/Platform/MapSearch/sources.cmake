list(APPEND LUMORA_SOURCES
    Platform/MapSearch/MapSearchCompleter.cpp
    Platform/MapSearch/MapSearchRegistration.cpp
    Platform/MapSearch/MapSearchRepository.cpp
    Platform/MapSearch/MapSearchUseCases.cpp)
list(APPEND LUMORA_LINK_LIBRARIES kit_maps)
