# The photos source of the location screen.
list(APPEND LUMORA_SOURCES
    Scenes/Location/Photos/LocationPhotosScene.cpp
)
