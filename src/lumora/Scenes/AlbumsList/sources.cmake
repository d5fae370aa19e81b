# The album list the photo screens open to switch albums.
list(APPEND LUMORA_SOURCES
    Scenes/AlbumsList/AlbumsListCell.cpp
    Scenes/AlbumsList/AlbumsListController.cpp
    Scenes/AlbumsList/AlbumsListScene.cpp
    Scenes/AlbumsList/AlbumsListViewModel.cpp
)
