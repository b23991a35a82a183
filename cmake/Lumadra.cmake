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

# lumadra_left_out(SOURCES_OR_FOLDERS ...)
# Sources this configuration leaves out on purpose (the windows when
# LUMADRA_GUI is off, the tests when LUMADRA_TESTS is off), so that
# lumadra_check_sources_built does not report them. A folder stands for
# every source below it. Relative names are taken from the calling folder.
function(lumadra_left_out)
  foreach(src ${ARGN})
    get_filename_component(src ${src} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    set_property(GLOBAL APPEND PROPERTY LUMADRA_LEFT_OUT ${src})
  endforeach()
endfunction()

# The C and C++ sources the source check looks for.
set(LUMADRA_SOURCE_PATTERNS *.c *.cc *.cpp *.cxx)

# lumadra_check_sources_built()
# Stops the configure step naming every C or C++ source of the tree (every
# folder: the program's, the tests', tools', benches' and fuzz targets') that
# no target compiles and no lumadra_left_out names. Libraries and test lists
# pick their sources by globs over names or by name, so a new file would
# otherwise build nothing and be tested by nothing, and a failing test in it
# would never run. Build trees inside the source tree (a folder holding a
# CMakeCache.txt) and hidden folders are not sources. Call it last, once
# every target exists.
function(lumadra_check_sources_built)
  set(built)
  set(dirs ${PROJECT_SOURCE_DIR})
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
      get_target_property(srcs ${target} SOURCES)
      if(NOT srcs)
        continue()
      endif()
      get_target_property(target_dir ${target} SOURCE_DIR)
      foreach(src ${srcs})
        # $<TARGET_OBJECTS:...> and the like: their files belong to other targets.
        if(NOT src MATCHES "^\\$<")
          get_filename_component(src ${src} ABSOLUTE BASE_DIR ${target_dir})
          list(APPEND built ${src})
        endif()
      endforeach()
    endforeach()
  endwhile()
  get_property(left_out GLOBAL PROPERTY LUMADRA_LEFT_OUT)

  # The tree's sources: those at the top, and those below every folder that
  # is neither hidden nor a build tree.
  list(TRANSFORM LUMADRA_SOURCE_PATTERNS PREPEND "${PROJECT_SOURCE_DIR}/" OUTPUT_VARIABLE top_patterns)
  file(GLOB found CONFIGURE_DEPENDS ${top_patterns})
  file(GLOB top_entries LIST_DIRECTORIES true ${PROJECT_SOURCE_DIR}/*)
  foreach(entry ${top_entries})
    get_filename_component(name ${entry} NAME)
    if(NOT IS_DIRECTORY ${entry} OR name MATCHES "^\\." OR EXISTS ${entry}/CMakeCache.txt
       OR entry STREQUAL CMAKE_BINARY_DIR)
      continue()
    endif()
    list(TRANSFORM LUMADRA_SOURCE_PATTERNS PREPEND "${entry}/" OUTPUT_VARIABLE patterns)
    file(GLOB_RECURSE below CONFIGURE_DEPENDS ${patterns})
    list(APPEND found ${below})
  endforeach()

  set(unbuilt)
  foreach(src ${found})
    if(src IN_LIST built)
      continue()
    endif()
    set(named FALSE)
    foreach(out ${left_out})
      string(FIND "${src}" "${out}/" at)
      if(src STREQUAL out OR at EQUAL 0)
        set(named TRUE)
        break()
      endif()
    endforeach()
    if(NOT named)
      file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${src})
      list(APPEND unbuilt ${rel})
    endif()
  endforeach()
  if(unbuilt)
    list(SORT unbuilt)
    list(JOIN unbuilt "\n  " names)
    message(FATAL_ERROR "No target compiles these sources:\n  ${names}\n"
            "Name each in a target's sources (DEVELOPERS.md says which library "
            "takes which files), name it with lumadra_left_out where a "
            "configuration leaves it out on purpose, or delete it.")
  endif()
endfunction()
