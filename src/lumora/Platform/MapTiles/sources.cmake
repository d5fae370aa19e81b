list(APPEND LUMORA_SOURCES
    Platform/MapTiles/MapTilesRegistration.cpp)
list(APPEND LUMORA_LINK_LIBRARIES kit_maps_view)
