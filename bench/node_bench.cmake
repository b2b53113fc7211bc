# vorlan_node_bench(NAME name SOURCES ... [SUPPORT name ...] [DEPS ...]): a benchmark that starts
# vorlan-node processes (not run as a test). It builds tests/support/node_process.cpp and the
# other named files of tests/support into itself, so that it builds without the tests as well;
# it finds vorlan-node through VORLAN_BIN_DIR and is built after it.
include_guard(GLOBAL)
function(vorlan_node_bench)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;SUPPORT;DEPS" ${ARGN})
  set(support node_process ${ARG_SUPPORT})
  list(REMOVE_DUPLICATES support)
  list(TRANSFORM support PREPEND ${CMAKE_SOURCE_DIR}/tests/support/)
  list(TRANSFORM support APPEND .cpp)
  vorlan_executable(NAME ${ARG_NAME} SOURCES ${ARG_SOURCES} ${support} DEPS ${ARG_DEPS})
  target_include_directories(${ARG_NAME} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(${ARG_NAME} PRIVATE VORLAN_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  if(TARGET vorlan-node)
    add_dependencies(${ARG_NAME} vorlan-node)
  endif()
endfunction()
