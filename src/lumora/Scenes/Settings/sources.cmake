# The settings screen: its menu rows, the support mail, the links and the desktop settings.
list(APPEND LUMORA_SOURCES
    Scenes/Settings/AboutController.cpp
    Scenes/Settings/AppVersion.cpp
    Scenes/Settings/CleanCell.cpp
    Scenes/Settings/DesktopSettingsContext.cpp
    Scenes/Settings/DesktopSettingsViewModel.cpp
    Scenes/Settings/OpenSettings.cpp
    Scenes/Settings/RowMenuCell.cpp
    Scenes/Settings/SettingsAddresses.cpp
    Scenes/Settings/SettingsController.cpp
    Scenes/Settings/SettingsEvent.cpp
    Scenes/Settings/SettingsScene.cpp
    Scenes/Settings/SettingsViewModel.cpp
    Scenes/Settings/SupportMail.cpp
)
# The release number from the project; a build number only when the build is given one.
set(LUMORA_SETTINGS_VERSION_DEFINITIONS "LUMORA_SHORT_VERSION=\"${PROJECT_VERSION}\"")
if(DEFINED LUMORA_BUILD_VERSION)
    list(APPEND LUMORA_SETTINGS_VERSION_DEFINITIONS "LUMORA_BUILD_VERSION=\"${LUMORA_BUILD_VERSION}\"")
endif()
set_source_files_properties(Scenes/Settings/AppVersion.cpp PROPERTIES
    COMPILE_DEFINITIONS "${LUMORA_SETTINGS_VERSION_DEFINITIONS}")
