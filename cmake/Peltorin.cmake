# peltorin_module(<target> [DEPS <targets...>])
# One static library per source folder: every .cpp/.h of the folder (not of
# subfolders). Dependencies point downward: engine knows nothing of the game.
function(peltorin_module target)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  set(has_cpp FALSE)
  foreach(s ${sources})
    if(s MATCHES "\\.cpp$")
      set(has_cpp TRUE)
    endif()
  endforeach()
  if(has_cpp)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# peltorin_tests(<folder-name> DEPS <targets...> [SLOW <gtest filter> SLOW_TIMEOUT <s>])
# Tests of one folder, by file suffix:
#   *_test.cpp     logic tests, no display (label "logic")
#   *_gltest.cpp   need an X display with OpenGL (label "gl")
#   *_sndtest.cpp  need OpenAL (label "sound")
# Each test case runs in its own process and its own temporary directory.
# A case times out after PELTORIN_TEST_TIMEOUT seconds, a few times what the
# slowest ordinary case takes on a loaded machine, so a hang fails fast and
# names its case; the cases of the SLOW filter (long games, every mission
# played through) get SLOW_TIMEOUT instead. The sanitizers' unoptimised build
# runs the longest ordinary cases (four-player missions) in close to a minute,
# so every limit is three times as long there.
set(PELTORIN_TEST_TIMEOUT 90)
set(PELTORIN_TIMEOUT_SCALE 1)
if(PELTORIN_SANITIZE)
  set(PELTORIN_TIMEOUT_SCALE 3)
endif()
function(peltorin_tests name)
  cmake_parse_arguments(ARG "" "SLOW;SLOW_TIMEOUT" "DEPS" ${ARGN})
  foreach(kind test gltest sndtest)
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_${kind}.cpp)
    if(NOT sources)
      continue()
    endif()
    if(kind STREQUAL "test")
      set(label logic)
    elseif(kind STREQUAL "gltest")
      set(label gl)
    else()
      set(label sound)
    endif()
    set(exe ${kind}_${name})
    add_executable(${exe} ${sources})
    target_link_libraries(${exe} PRIVATE peltorin_test_support ${ARG_DEPS})
    set(ordinary "*")
    math(EXPR timeout "${PELTORIN_TEST_TIMEOUT} * ${PELTORIN_TIMEOUT_SCALE}")
    if(ARG_SLOW)
      math(EXPR slow_timeout "${ARG_SLOW_TIMEOUT} * ${PELTORIN_TIMEOUT_SCALE}")
      set(ordinary "-${ARG_SLOW}")
      gtest_discover_tests(${exe}
        DISCOVERY_MODE PRE_TEST
        TEST_FILTER "${ARG_SLOW}"
        TEST_LIST ${exe}_SLOW_TESTS
        PROPERTIES LABELS ${label} TIMEOUT ${slow_timeout}
                   ENVIRONMENT "PELTORIN_TEST_KIND=${label}")
    endif()
    gtest_discover_tests(${exe}
      DISCOVERY_MODE PRE_TEST
      TEST_FILTER "${ordinary}"
      PROPERTIES LABELS ${label} TIMEOUT ${timeout}
                 ENVIRONMENT "PELTORIN_TEST_KIND=${label}")
  endforeach()
endfunction()
