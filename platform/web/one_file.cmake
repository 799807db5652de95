# The whole page as one file, looplab.html in the web build folder, that
# opens from disk with no server and no network (one_file.js).
find_program(LOOPLAB_NODE NAMES node nodejs REQUIRED)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/looplab.html
  COMMAND ${LOOPLAB_NODE} ${CMAKE_CURRENT_SOURCE_DIR}/one_file.js ${CMAKE_BINARY_DIR}/page ${CMAKE_BINARY_DIR}/looplab.html
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/one_file.js ${page_outputs} looplab_suite
  VERBATIM)
add_custom_target(looplab_one_file ALL DEPENDS ${CMAKE_BINARY_DIR}/looplab.html)
