# The photo preview opened from the photos source.
list(APPEND LUMORA_SOURCES
    Scenes/Location/Photos/Preview/PhotoPreviewScene.cpp
)
