list(APPEND LUMORA_TEST_SOURCES
    AlbumsList/AlbumsListViewModelTest.cpp
)
