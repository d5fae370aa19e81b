list(APPEND LUMORA_SOURCES
    Platform/ImageStore/ImageStore.cpp)
