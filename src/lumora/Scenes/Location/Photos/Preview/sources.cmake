# The photo preview opened from the photos source.
list(APPEND LUMORA_SOURCES
    Scenes/Location/Photos/Preview/MapSnapshot.cpp
    Scenes/Location/Photos/Preview/PhotoPreviewContext.cpp
    Scenes/Location/Photos/Preview/PhotoPreviewController.cpp
    Scenes/Location/Photos/Preview/PhotoPreviewFeature.cpp
    Scenes/Location/Photos/Preview/PhotoPreviewScene.cpp
    Scenes/Location/Photos/Preview/PhotoPreviewScreen.cpp
    Scenes/Location/Photos/Preview/PreviewImage.cpp
)
