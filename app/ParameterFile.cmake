# Reading and checking of parameter files; kept apart from the window so that
# it can be tested on its own.
add_library(torvix_paramfile STATIC
  ${CMAKE_CURRENT_LIST_DIR}/ParameterFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ParameterFile.h
)
target_include_directories(torvix_paramfile PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(torvix_paramfile PUBLIC torvix_platform torvix_protocol)
