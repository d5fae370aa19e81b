# The photo grid.
list(APPEND LUMORA_SOURCES
    Scenes/PhotoLibrary/PhotoCheckmark.cpp
    Scenes/PhotoLibrary/PhotoCollectionCell.cpp
    Scenes/PhotoLibrary/PhotoLibraryController.cpp
    Scenes/PhotoLibrary/PhotoLibraryFlowLayout.cpp
    Scenes/PhotoLibrary/PhotoLibraryRouter.cpp
    Scenes/PhotoLibrary/PhotoLibraryScene.cpp
    Scenes/PhotoLibrary/PhotoLibraryViewModel.cpp
)
