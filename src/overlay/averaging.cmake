# The averaging core without widgets: accumulation of measurement files,
# the refusal rules, the power sum, the minimum-phase result and the
# averaged window's hand-over.
add_library(zyl_averaging STATIC
  ${CMAKE_CURRENT_LIST_DIR}/Averaging.cpp
)
target_include_directories(zyl_averaging PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(zyl_averaging PUBLIC zyl_acquisition zyl_document zyl_dovrin Qt6::Core)
