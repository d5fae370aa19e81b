# The finish screen.
list(APPEND LUMORA_SOURCES
    Scenes/Finish/FinishController.cpp
    Scenes/Finish/FinishScene.cpp
    Scenes/Finish/FinishViewModel.cpp
)
