# Navigation: routers, edge sheets, swaps, hosting, and the app's storyboard.
list(APPEND LUMORA_SOURCES
    Routing/AnyViewHosting.cpp
    Routing/AppStoryboard.cpp
    Routing/PopFromEdgeAnimator.cpp
    Routing/PopFromEdgeSegue.cpp
    Routing/Router.cpp
    Routing/SwapSegue.cpp
)
# The storyboard description is compiled in.
qt_add_resources(LUMORA_ROUTING_RESOURCES "${CMAKE_CURRENT_LIST_DIR}/routing.qrc")
list(APPEND LUMORA_SOURCES ${LUMORA_ROUTING_RESOURCES})
