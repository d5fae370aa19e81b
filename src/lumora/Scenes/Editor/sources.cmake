# The editor: its feature, navigation, scene context and screen.
list(APPEND LUMORA_SOURCES
    Scenes/Editor/EditorContext.cpp
    Scenes/Editor/EditorController.cpp
    Scenes/Editor/EditorEnvironment.cpp
    Scenes/Editor/EditorEvent.cpp
    Scenes/Editor/EditorFeature.cpp
    Scenes/Editor/EditorPreview.cpp
    Scenes/Editor/EditorRouter.cpp
    Scenes/Editor/EditorScene.cpp
    Scenes/Editor/EditorScreen.cpp
)
list(APPEND LUMORA_LINK_LIBRARIES store)
