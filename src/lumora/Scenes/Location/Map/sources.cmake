# The map source of the location screen.
list(APPEND LUMORA_SOURCES
    Scenes/Location/Map/LocationMapController.cpp
    Scenes/Location/Map/LocationMapRouter.cpp
    Scenes/Location/Map/LocationMapScene.cpp
    Scenes/Location/Map/LocationMapViewModel.cpp
    Scenes/Location/Map/MapPinImage.cpp
    Scenes/Location/Map/PassThroughView.cpp
)
