# The photos source of the location screen.
list(APPEND LUMORA_SOURCES
    Scenes/Location/Photos/LocationPhotosController.cpp
    Scenes/Location/Photos/LocationPhotosRouter.cpp
    Scenes/Location/Photos/LocationPhotosScene.cpp
    Scenes/Location/Photos/LocationPhotosViewModel.cpp
    Scenes/Location/Photos/PhotoPreviewCollectionCell.cpp
)
