# The usage list source of the location screen.
list(APPEND LUMORA_SOURCES
    Scenes/Location/List/LocationListContext.h
    Scenes/Location/List/LocationListController.cpp
    Scenes/Location/List/LocationListController.h
    Scenes/Location/List/LocationListScene.cpp
    Scenes/Location/List/LocationListViewModel.cpp
    Scenes/Location/List/LocationListViewModel.h
    Scenes/Location/List/LocationUsageCell.cpp
    Scenes/Location/List/LocationUsageCell.h
    Scenes/Location/List/LocationUsageCellViewModel.h
    Scenes/Location/List/MapSnapshotImageView.cpp
    Scenes/Location/List/MapSnapshotImageView.h
    Scenes/Location/List/SymbolImageView.cpp
    Scenes/Location/List/SymbolImageView.h
)
