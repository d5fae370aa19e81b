# The location screen and its sources.
list(APPEND LUMORA_SOURCES
    Scenes/Location/LocationContext.cpp
    Scenes/Location/LocationController.cpp
    Scenes/Location/LocationEvent.cpp
    Scenes/Location/LocationRouter.cpp
    Scenes/Location/LocationScene.cpp
    Scenes/Location/LocationView.cpp
    Scenes/Location/LocationViewModel.cpp)
list(APPEND LUMORA_LINK_LIBRARIES kit_text)
