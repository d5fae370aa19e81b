list(APPEND LUMORA_TEST_SOURCES
    Routing/EdgeSheetTest.cpp
    Routing/RouterTest.cpp
    Routing/RoutingTestSupport.h
    Routing/SwapSegueTest.cpp
    Routing/TopViewControllerTest.cpp
)
