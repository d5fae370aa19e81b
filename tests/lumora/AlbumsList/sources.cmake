list(APPEND LUMORA_TEST_SOURCES
    AlbumsList/AlbumsListCellTest.cpp
    AlbumsList/AlbumsListScreenTest.cpp
    AlbumsList/AlbumsListViewModelTest.cpp
)
