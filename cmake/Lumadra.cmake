# Shared compile settings and small helpers for the project's targets.

add_compile_options(-Wall -Wextra)
# Reproducible floating point: no fused multiply-add contraction anywhere.
add_compile_options(-ffp-contract=off)

if(LUMADRA_SANITIZE OR LUMADRA_FUZZ)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
if(LUMADRA_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
if(LUMADRA_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
if(LUMADRA_SCALAR_ONLY)
  add_compile_definitions(LUMADRA_SCALAR_ONLY=1)
endif()

# lumadra_module(NAME DIR [GLOBS ...] [EXCLUDE regex ...] [LIBS ...])
# An object library made of the sources in DIR matching GLOBS (default *.cpp),
# less those whose file name matches an EXCLUDE regex.
# Every module keeps its own target so that one half-built module does not
# stop the others from building.
function(lumadra_module name dir)
  cmake_parse_arguments(M "" "" "GLOBS;EXCLUDE;LIBS" ${ARGN})
  if(NOT M_GLOBS)
    set(M_GLOBS "*.cpp")
  endif()
  set(srcs)
  foreach(g ${M_GLOBS})
    file(GLOB found CONFIGURE_DEPENDS "${dir}/${g}")
    list(APPEND srcs ${found})
  endforeach()
  foreach(x ${M_EXCLUDE})
    list(FILTER srcs EXCLUDE REGEX "/${x}[^/]*$")
  endforeach()
  if(NOT srcs)
    return()
  endif()
  add_library(${name} OBJECT ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  if(M_LIBS)
    target_link_libraries(${name} PUBLIC ${M_LIBS})
  endif()
  set_property(GLOBAL APPEND PROPERTY LUMADRA_ENGINE_MODULES ${name})
endfunction()

# lumadra_gtest(NAME SOURCES ... LIBS ... [FIXTURES] [QT])
# A GoogleTest executable whose tests CTest runs one by one. FIXTURES makes
# them wait for the generated media and passes its folder in LUMADRA_FIXTURES.
function(lumadra_gtest name)
  cmake_parse_arguments(T "FIXTURES;QT" "" "SOURCES;LIBS" ${ARGN})
  # A missing source must not quietly drop a whole test program.
  foreach(src ${T_SOURCES})
    if(NOT IS_ABSOLUTE ${src})
      set(src ${CMAKE_CURRENT_SOURCE_DIR}/${src})
    endif()
    if(NOT EXISTS ${src})
      message(FATAL_ERROR "${name}: ${src} is missing")
    endif()
  endforeach()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} lumadra_test_support
                        GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  # The tests' environment comes through `env` as a launcher: the discovered
  # tests' ENVIRONMENT property keeps only its first variable.
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR
    "/usr/bin/env;LUMADRA_FIXTURES=${LUMADRA_FIXTURE_DIR};LUMADRA_TOOLS=${CMAKE_BINARY_DIR}/tools;QT_QPA_PLATFORM=offscreen")
  set(props TIMEOUT 600)
  if(T_FIXTURES)
    list(APPEND props FIXTURES_REQUIRED media)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
                       DISCOVERY_TIMEOUT 60
                       PROPERTIES ${props})
endfunction()
