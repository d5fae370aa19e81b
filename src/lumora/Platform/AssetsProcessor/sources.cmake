list(APPEND LUMORA_SOURCES
    Platform/AssetsProcessor/AssetsBatch.cpp
    Platform/AssetsProcessor/AssetsProcessor.cpp
    Platform/AssetsProcessor/SharedImageLookup.cpp)
# The library's edits go through the Exiv2/libav writer.
list(APPEND LUMORA_LINK_LIBRARIES kit_photos kit_photos_writer)
