# Helpers that keep each folder's CMakeLists.txt short: one library per folder,
# one test program per library, one benchmark program per file in bench/.

function(scrivloom_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(SCRIVLOOM_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# scrivloom_library(<name> DEPS <targets...>)
# Builds every .cpp/.h directly in the calling folder into a static library.
function(scrivloom_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT sources MATCHES "\\.cpp")
    return()  # a folder whose code has not been written yet
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  scrivloom_warnings(${name})
endfunction()

# scrivloom_test(<name> [QT] DEPS <targets...>)
# One test program from every .cpp in the calling folder. QT gives it a main
# that creates a QApplication (run offscreen); otherwise a Qt-free main.
function(scrivloom_test name)
  cmake_parse_arguments(ARG "QT" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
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
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
                       PROPERTIES TIMEOUT 300)
endfunction()

# scrivloom_benchmark(<name> SOURCES <files...> DEPS <targets...>)
function(scrivloom_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
  scrivloom_warnings(${name})
endfunction()
