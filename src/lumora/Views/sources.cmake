# The small views shared by the editor, the photo grid and the location screens.
list(APPEND LUMORA_SOURCES
    Views/ActionButton.cpp
    Views/BatchProgressView.cpp
    Views/ConfirmSelection.cpp
    Views/GridMessages.cpp
    Views/InfoText.cpp
    Views/MenuButton.cpp
    Views/PhotoStack.cpp
    Views/SelectPhotoStack.cpp
)
