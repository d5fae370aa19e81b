# The settings screen.
list(APPEND LUMORA_SOURCES
    Scenes/Settings/SettingsScene.cpp
)
