# The location screen and its sources.
list(APPEND LUMORA_SOURCES
    Scenes/Location/LocationEvent.cpp
    Scenes/Location/Map/MapSearch/MapSearchFeature.cpp
    Scenes/Location/Map/MapSearch/SearchTextDebounce.cpp
    Scenes/Location/Map/MapSearch/TypedCoordinate.cpp)
list(APPEND LUMORA_LINK_LIBRARIES kit_text)
