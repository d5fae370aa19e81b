list(APPEND LUMORA_SOURCES
    Library/FetchResultCollection.cpp
    Platform/PhotoLibrary/FetchedCollectionRepository.cpp
    Platform/PhotoLibrary/ImageManagerSource.cpp
    Platform/PhotoLibrary/PhotoLibraryAccessPrompt.cpp
    Platform/PhotoLibrary/PhotoLibraryPermission.cpp
    Platform/PhotoLibrary/PhotoLibraryRegistration.cpp
    Platform/PhotoLibrary/PhotoLibraryRepository.cpp
    Platform/PhotoLibrary/PhotoLibraryUseCases.cpp
    Platform/PhotoLibrary/SmartAlbumTitles.cpp
    Platform/PhotoLibrary/detail/AlbumChangeObserver.cpp)
list(APPEND LUMORA_LINK_LIBRARIES kit_photos)
