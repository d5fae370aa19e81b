# The usage list source of the location screen.
list(APPEND LUMORA_SOURCES
    Scenes/Location/List/LocationListScene.cpp
)
