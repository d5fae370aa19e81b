list(APPEND LUMORA_SOURCES
    Platform/LocationUsage/LocationUsage.cpp
    Platform/LocationUsage/LocationUsageRepository.cpp
    Platform/LocationUsage/LocationUsageUseCases.cpp)
