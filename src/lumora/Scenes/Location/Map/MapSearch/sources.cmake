# The map search screen: its feature, view, hosting, controller, scene context and registration.
list(APPEND LUMORA_SOURCES
    Scenes/Location/Map/MapSearch/MapSearch.cpp
    Scenes/Location/Map/MapSearch/MapSearchContext.cpp
    Scenes/Location/Map/MapSearch/MapSearchController.cpp
    Scenes/Location/Map/MapSearch/MapSearchFeature.cpp
    Scenes/Location/Map/MapSearch/MapSearchHosting.cpp
    Scenes/Location/Map/MapSearch/MapSearchItem.cpp
    Scenes/Location/Map/MapSearch/MapSearchScene.cpp
    Scenes/Location/Map/MapSearch/SearchTextDebounce.cpp
    Scenes/Location/Map/MapSearch/TypedCoordinate.cpp)
