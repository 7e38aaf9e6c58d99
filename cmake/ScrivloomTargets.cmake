# Helpers that keep each folder's CMakeLists.txt short: one library per folder,
# one test program per library, one benchmark program per file in bench/,
# one fuzz program per file in fuzz/.

function(scrivloom_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(SCRIVLOOM_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# Collects the .cpp/.h files of the calling folder into `out`; with RECURSIVE
# its subfolders too (for a library laid out over several folders).
function(scrivloom_sources out recursive)
  if(recursive)
    set(glob GLOB_RECURSE)
  else()
    set(glob GLOB)
  endif()
  file(${glob} sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

# scrivloom_include_root(<out> <folder>)
# Headers are included by their path from the source root
# ("Platform/Foundation/Dispatch.h"), but no target may see the whole root: a
# target that could would compile an include that runs up a layer. So each
# folder gets a root of its own in the build tree that holds only a link to
# that folder, at its path from the source root; `out` is set to that root.
function(scrivloom_include_root out folder)
  string(REPLACE "/" "." name "${folder}")
  set(root ${CMAKE_BINARY_DIR}/include-roots/${name})
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  set(${out} ${root} PARENT_SCOPE)
endfunction()

# scrivloom_library(<name> [RECURSIVE] [SOURCES <extra files...>] DEPS <targets...>)
# Builds every .cpp/.h directly in the calling folder (RECURSIVE: and in its
# subfolders) into a static library. SOURCES adds generated files. The library
# sees its own folder and what its DEPS show, and shows the same to whoever
# links it: the headers of a folder it does not depend on are not found.
function(scrivloom_library name)
  cmake_parse_arguments(ARG "RECURSIVE" "" "DEPS;SOURCES" ${ARGN})
  scrivloom_sources(sources "${ARG_RECURSIVE}")
  list(APPEND sources ${ARG_SOURCES})
  if(NOT sources MATCHES "\\.cpp")
    return()  # a folder whose code has not been written yet
  endif()
  add_library(${name} STATIC ${sources})
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  scrivloom_include_root(root ${folder})
  target_include_directories(${name} PUBLIC ${root})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  scrivloom_warnings(${name})
endfunction()

# Modules: engines the program loads the first time they are used instead of
# linking them (Platform/Foundation/LoadableModule.h), installed beside the
# program's libraries.
include(GNUInstallDirs)
set(SCRIVLOOM_MODULE_FOLDER ${CMAKE_INSTALL_LIBDIR}/scrivloom)

# scrivloom_module(<name> OUTPUT_NAME <file name> SOURCES <files...> DEPS <targets...>)
# A module built from SOURCES only (static libraries of ours are not built to
# go into a shared library). It exports nothing but what its sources mark
# visible, and sees only the folder of the library that loads it (the one
# above its own), whose interface to it it implements.
function(scrivloom_module name)
  cmake_parse_arguments(ARG "" "OUTPUT_NAME" "SOURCES;DEPS" ${ARGN})
  add_library(${name} MODULE ${ARG_SOURCES})
  get_filename_component(library_folder ${CMAKE_CURRENT_SOURCE_DIR} DIRECTORY)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${library_folder})
  scrivloom_include_root(root ${folder})
  target_include_directories(${name} PRIVATE ${root})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  set_target_properties(${name} PROPERTIES PREFIX "" OUTPUT_NAME ${ARG_OUTPUT_NAME} CXX_VISIBILITY_PRESET hidden
                                           VISIBILITY_INLINES_HIDDEN ON)
  scrivloom_warnings(${name})
  install(TARGETS ${name} LIBRARY DESTINATION ${SCRIVLOOM_MODULE_FOLDER})
endfunction()

# scrivloom_loads_module(<library> <module> <source> <prefix>)
# `source` of `library` loads `module` (or runs it, a helper program installed
# beside the modules): the module is built with anything that uses the
# library, and the source gets <prefix>_INSTALLED and <prefix>_BUILT, the two
# places of a ModuleLocation.
function(scrivloom_loads_module library module source prefix)
  add_dependencies(${library} ${module})
  set_property(SOURCE ${source} APPEND PROPERTY COMPILE_DEFINITIONS
               ${prefix}_INSTALLED="../${SCRIVLOOM_MODULE_FOLDER}/$<TARGET_FILE_NAME:${module}>"
               ${prefix}_BUILT="$<TARGET_FILE:${module}>")
endfunction()

# scrivloom_test(<name> [QT] [RECURSIVE] [LABELS <labels...>] DEPS <targets...>)
# One test program from every .cpp in the calling folder (RECURSIVE: and in its
# subfolders). QT gives it a main that creates a QApplication (run offscreen);
# otherwise a Qt-free main. LABELS are given to every test of the program.
function(scrivloom_test name)
  cmake_parse_arguments(ARG "QT;RECURSIVE" "" "DEPS;LABELS" ${ARGN})
  scrivloom_sources(sources "${ARG_RECURSIVE}")
  if(NOT sources MATCHES "\\.cpp")
    return()
  endif()
  add_executable(${name} ${sources})
  if(ARG_QT)
    set(main_target scrivloom_qt_test_main)
  else()
    set(main_target scrivloom_test_main)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} ${main_target} scrivloom_test_support
                                        GTest::gmock GTest::gtest)
  scrivloom_warnings(${name})
  set(labels)
  if(ARG_LABELS)
    set(labels LABELS "${ARG_LABELS}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
                       PROPERTIES TIMEOUT 300 ${labels})
endfunction()

# scrivloom_benchmark(<name> SOURCES <files...> DEPS <targets...>)
function(scrivloom_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
  scrivloom_warnings(${name})
endfunction()

# scrivloom_fuzz(<name> SOURCE <file> DEPS <targets...>)
# A libFuzzer program "fuzz-<name>" that scripts/fuzz runs by <name>; seeds
# for it are the files in fuzz/corpus/<name>/.
function(scrivloom_fuzz name)
  cmake_parse_arguments(ARG "" "SOURCE" "DEPS" ${ARGN})
  add_executable(fuzz-${name} ${ARG_SOURCE})
  target_link_libraries(fuzz-${name} PRIVATE ${ARG_DEPS})
  target_link_options(fuzz-${name} PRIVATE -fsanitize=fuzzer)
  scrivloom_warnings(fuzz-${name})
  set_property(GLOBAL APPEND PROPERTY SCRIVLOOM_FUZZ_TARGETS ${name})
endfunction()
