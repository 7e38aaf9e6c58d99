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

# scrivloom_library(<name> [RECURSIVE] [SOURCES <extra files...>] DEPS <targets...>)
# Builds every .cpp/.h directly in the calling folder (RECURSIVE: and in its
# subfolders) into a static library. SOURCES adds generated files.
function(scrivloom_library name)
  cmake_parse_arguments(ARG "RECURSIVE" "" "DEPS;SOURCES" ${ARGN})
  scrivloom_sources(sources "${ARG_RECURSIVE}")
  list(APPEND sources ${ARG_SOURCES})
  if(NOT sources MATCHES "\\.cpp")
    return()  # a folder whose code has not been written yet
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  scrivloom_warnings(${name})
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
