# The filter bar above the photo grids and its scroll resizing.
list(APPEND LUMORA_SOURCES
    Scenes/PhotoLibrary/Filters/FilterBackground.cpp
    Scenes/PhotoLibrary/Filters/FilterLabel.cpp
    Scenes/PhotoLibrary/Filters/FiltersView.cpp
    Scenes/PhotoLibrary/Filters/FiltersViewHosting.cpp
    Scenes/PhotoLibrary/Filters/FiltersViewObservableObject.cpp
    Scenes/PhotoLibrary/Filters/PhotoLibraryFiltersScrollResizing.cpp
)
