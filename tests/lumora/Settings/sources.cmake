# The settings screen: its rows, the support mail, the links and the desktop settings.
list(APPEND LUMORA_TEST_SOURCES
    Settings/RowMenuCellTest.cpp
    Settings/SettingsDesktopRowsTest.cpp
    Settings/SettingsScreenTest.cpp
    Settings/SettingsViewModelTest.cpp
    Settings/SettingsEndToEndTest.cpp
    Settings/SupportMailTest.cpp
)
