list(APPEND LUMORA_SOURCES
    Platform/MapSnapshotter/MapSnapshotterRepository.cpp
    Platform/MapSnapshotter/MapSnapshotterUseCases.cpp)
list(APPEND LUMORA_LINK_LIBRARIES kit_maps kit_maps_view)
