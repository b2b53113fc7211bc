# Build helpers shared by every folder: one static library per folder, tests, tools.

set(VORLAN_WARNINGS -Wall -Wextra -Wformat -Wformat-security)
# clang checks the lock annotations (src/base/thread/thread_annotations.h).
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  list(APPEND VORLAN_WARNINGS -Wthread-safety)
endif()
if(VORLAN_WERROR)
  list(APPEND VORLAN_WARNINGS -Werror)
endif()

if(VORLAN_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(VORLAN_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)

# vorlan_add_tree(DIR): add_subdirectory for every folder below DIR that has a
# CMakeLists.txt; such a folder takes care of its own children.
function(vorlan_add_tree dir)
  if(NOT IS_DIRECTORY ${dir})
    return()
  endif()
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${dir} ${dir}/*)
  list(SORT children)
  foreach(child ${children})
    set(path ${dir}/${child})
    if(IS_DIRECTORY ${path})
      if(EXISTS ${path}/CMakeLists.txt)
        add_subdirectory(${path})
      else()
        vorlan_add_tree(${path})
      endif()
    endif()
  endforeach()
endfunction()

# The library name of the current folder: src/base/event -> vorlan_base_event,
# src/mods/network -> vorlan_mods_network, src/config -> vorlan_config.
function(vorlan_folder_target out)
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(REGEX REPLACE "^src/" "" rel ${rel})
  string(REPLACE "/" "_" rel ${rel})
  set(${out} vorlan_${rel} PARENT_SCOPE)
endfunction()

# Include directories are private to each library: a library sees its own headers and those
# of the libraries it links (DEPS, PUBLIC, so the edge is as transitive as the link), nothing
# else of src/. Each library's include root is a folder of the build tree,
# <build>/include/<library>/, that holds a symbolic link to each of its headers at the header's
# path relative to src/, so that includes keep their form ("base/event/event.h").

# vorlan_expose_headers(TARGET SCOPE HEADERS...): makes the include root of TARGET hold the
# given headers (absolute paths below src/) and gives it to TARGET with SCOPE (PUBLIC,
# INTERFACE). The root is made anew at every configure run, so that a moved or removed header
# leaves no link behind.
function(vorlan_expose_headers target scope)
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root})
  foreach(header ${ARGN})
    file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR}/src ${header})
    get_filename_component(folder ${root}/${relative} DIRECTORY)
    file(MAKE_DIRECTORY ${folder})
    file(CREATE_LINK ${header} ${root}/${relative} SYMBOLIC)
  endforeach()
  target_include_directories(${target} ${scope} ${root})
endfunction()

# vorlan_folder_headers(OUT): the headers of the current folder and of its sub-folders, less
# those of a sub-folder that is a library of its own (src/languages/service inside
# src/languages) and those a part library of this folder holds (vorlan_part_library).
function(vorlan_folder_headers out)
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  file(GLOB_RECURSE nested LIST_DIRECTORIES false ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  get_property(claimed DIRECTORY PROPERTY VORLAN_PART_HEADERS)
  set(own)
  foreach(header ${headers})
    set(keep TRUE)
    foreach(list_file ${nested})
      get_filename_component(child ${list_file} DIRECTORY)
      string(FIND ${header} ${child}/ at)
      if(at EQUAL 0)
        set(keep FALSE)
      endif()
    endforeach()
    if(keep AND NOT header IN_LIST claimed)
      list(APPEND own ${header})
    endif()
  endforeach()
  set(${out} ${own} PARENT_SCOPE)
endfunction()

# vorlan_part_library(PART name HEADERS a.h ... [SOURCES a.cpp ...] DEPS ...): a part of the
# folder that other libraries may use without the rest of it, named after the folder and the
# part (PART events in src/mods/gcp: vorlan_mods_gcp_events). Its headers leave the folder's
# own include root; the folder's library links the part. Without SOURCES it is a header-only
# (INTERFACE) library that adds no code to a link line. Call it before vorlan_library.
function(vorlan_part_library)
  cmake_parse_arguments(ARG "" "PART" "HEADERS;SOURCES;DEPS" ${ARGN})
  vorlan_folder_target(folder_name)
  set(name ${folder_name}_${ARG_PART})
  set(headers)
  foreach(header ${ARG_HEADERS})
    list(APPEND headers ${CMAKE_CURRENT_SOURCE_DIR}/${header})
  endforeach()
  set_property(DIRECTORY APPEND PROPERTY VORLAN_PART_HEADERS ${headers})
  if(ARG_SOURCES)
    add_library(${name} STATIC ${ARG_SOURCES})
    vorlan_expose_headers(${name} PUBLIC ${headers})
    target_compile_options(${name} PRIVATE ${VORLAN_WARNINGS})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(${name} INTERFACE)
    vorlan_expose_headers(${name} INTERFACE ${headers})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
  set_property(DIRECTORY APPEND PROPERTY VORLAN_PARTS ${name})
endfunction()

# vorlan_library(SOURCES a.cpp b.cpp DEPS vorlan_base_event ... [SYSTEM_DEPS ...])
# Builds the folder's static library; include paths are relative to src/
# ("base/event/event.h", "config/config.h").
function(vorlan_library)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  vorlan_folder_target(name)
  add_library(${name} STATIC ${ARG_SOURCES})
  vorlan_folder_headers(headers)
  vorlan_expose_headers(${name} PUBLIC ${headers})
  get_property(parts DIRECTORY PROPERTY VORLAN_PARTS)
  target_link_libraries(${name} PUBLIC ${parts})
  target_compile_options(${name} PRIVATE ${VORLAN_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} Threads::Threads)
  set_target_properties(${name} PROPERTIES LINK_INTERFACE_MULTIPLICITY 3)
endfunction()

# vorlan_executable(NAME name SOURCES ... DEPS ...): a program in build/bin.
function(vorlan_executable)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;DEPS" ${ARGN})
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_include_directories(${ARG_NAME} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR})
  target_compile_options(${ARG_NAME} PRIVATE ${VORLAN_WARNINGS})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_DEPS} Threads::Threads)
endfunction()

# vorlan_test(NAME name SOURCES ... DEPS ... [LABELS unit|node] [RESOURCE_LOCK ...] [TIMEOUT s] [ENV K=V ...])
# A GoogleTest program registered with CTest as one test. Tests that talk to a fixed
# server port name it in RESOURCE_LOCK so that parallel CTest runs keep them apart.
# The test sees VORLAN_BIN_DIR (where vorlan-node and the client are) and VORLAN_SOURCE_DIR,
# and links tests/support (vorlan_test_support).
if(VORLAN_TESTS AND NOT VORLAN_FUZZ)
  find_package(GTest REQUIRED)
endif()
function(vorlan_test)
  cmake_parse_arguments(ARG "" "NAME;TIMEOUT" "SOURCES;DEPS;LABELS;RESOURCE_LOCK;ENV" ${ARGN})
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_include_directories(${ARG_NAME} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  target_compile_options(${ARG_NAME} PRIVATE ${VORLAN_WARNINGS})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_DEPS} vorlan_test_support GTest::gtest GTest::gtest_main
    GTest::gmock Threads::Threads)
  target_compile_definitions(${ARG_NAME} PRIVATE
    VORLAN_BIN_DIR="${CMAKE_BINARY_DIR}/bin" VORLAN_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  add_test(NAME ${ARG_NAME} COMMAND ${ARG_NAME})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  set_tests_properties(${ARG_NAME} PROPERTIES TIMEOUT ${ARG_TIMEOUT}
    ENVIRONMENT "VORLAN_BIN_DIR=${CMAKE_BINARY_DIR}/bin;VORLAN_SOURCE_DIR=${CMAKE_SOURCE_DIR};${ARG_ENV}")
  # Labels say what a test needs, so that `ctest -L unit` runs the fast ones alone: "unit" (this
  # process only, the default), "node" (it starts vorlan-node, the client or real servers).
  if(NOT ARG_LABELS)
    set(ARG_LABELS unit)
  endif()
  set_tests_properties(${ARG_NAME} PROPERTIES LABELS "${ARG_LABELS}")
  if(ARG_RESOURCE_LOCK)
    set_tests_properties(${ARG_NAME} PROPERTIES RESOURCE_LOCK "${ARG_RESOURCE_LOCK}")
  endif()
endfunction()

# vorlan_fuzzer(NAME name SOURCES ... DEPS ... CORPUS dir): a libFuzzer target (VORLAN_FUZZ builds only).
function(vorlan_fuzzer)
  cmake_parse_arguments(ARG "" "NAME;CORPUS" "SOURCES;DEPS" ${ARGN})
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_include_directories(${ARG_NAME} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_DEPS} Threads::Threads)
  target_link_options(${ARG_NAME} PRIVATE -fsanitize=fuzzer)
  add_dependencies(vorlan_fuzzers ${ARG_NAME})
endfunction()

# vorlan_gui_test(NAME name SCRIPT file.py [TRAY] [TIMEOUT s] [ENV K=V ...]): a Python test of
# real windows, run in an X session of its own (Xvfb, private D-Bus and accessibility bus,
# with TRAY a tray host) through tests/support/gui/run_in_x_session, with the AT-SPI helper
# tests/support/gui/atspi.py importable. The script sees VORLAN_BIN_DIR, VORLAN_SOURCE_DIR
# and VORLAN_ARTEFACT_DIR (build/Testing/gui, kept after the run, for screenshots).
function(vorlan_gui_test)
  cmake_parse_arguments(ARG "TRAY" "NAME;SCRIPT;TIMEOUT" "ENV" ${ARGN})
  set(tray "")
  if(ARG_TRAY)
    set(tray --tray)
  endif()
  add_test(NAME ${ARG_NAME} COMMAND ${CMAKE_SOURCE_DIR}/tests/support/gui/run_in_x_session ${tray}
    /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_SCRIPT})
  # A GUI test runs an X server, the client under the sanitizers and often several peers: it
  # counts as two of CTest's jobs, and on a loaded machine it may take up to 900 s.
  if(NOT ARG_TIMEOUT OR ARG_TIMEOUT LESS 900)
    set(ARG_TIMEOUT 900)
  endif()
  set_tests_properties(${ARG_NAME} PROPERTIES TIMEOUT ${ARG_TIMEOUT} SKIP_RETURN_CODE 77 PROCESSORS 2 LABELS gui
    ENVIRONMENT "VORLAN_BIN_DIR=${CMAKE_BINARY_DIR}/bin;VORLAN_SOURCE_DIR=${CMAKE_SOURCE_DIR};VORLAN_ARTEFACT_DIR=${CMAKE_BINARY_DIR}/Testing/gui;PYTHONPATH=${CMAKE_SOURCE_DIR}/tests/support/gui;PYTHONDONTWRITEBYTECODE=1;LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/app/gui_leaks.supp:print_suppressions=0;${ARG_ENV}")
endfunction()
