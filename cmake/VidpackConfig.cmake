include(CMakeFindDependencyMacro)
find_dependency(Threads)
find_dependency(Qt6 COMPONENTS Core Gui Widgets)
include(${CMAKE_CURRENT_LIST_DIR}/VidpackTargets.cmake)
