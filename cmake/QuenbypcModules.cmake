# Precompiled headers: the Qt (and test) headers every file includes are parsed once per
# set instead of once per file. SET names the header set: qt_core (no widgets), qt_widgets
# or tests. The first target of a set compiles its header; the others reuse that one.
option(QUENBYPC_PCH "Precompile the common Qt headers" ON)
function(quenbypc_pch target set)
  if(NOT QUENBYPC_PCH)
    return()
  endif()
  get_property(_owner GLOBAL PROPERTY QUENBYPC_PCH_OWNER_${set})
  if(_owner)
    target_precompile_headers(${target} REUSE_FROM ${_owner})
  else()
    target_precompile_headers(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch/${set}.h)
    set_property(GLOBAL PROPERTY QUENBYPC_PCH_OWNER_${set} ${target})
  endif()
endfunction()

# One static library per folder of src/. Sources are found by glob so that a
# new file in a folder needs no edit here. A folder without sources yet gives an
# interface library, so that its dependants still configure.
# DEPS are the libraries the folder's headers include (its dependants get them too),
# PRIVATE those only its sources include. scripts/layer-check, run as a test, holds every
# folder's includes to what its library names here.
function(quenbypc_module name)
  cmake_parse_arguments(M "" "PCH" "DEPS;PRIVATE" ${ARGN})
  if(NOT M_PCH)
    set(M_PCH qt_widgets)
  endif()
  file(GLOB _src CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  # main.cpp is a program's entry, never part of the folder's library.
  list(REMOVE_ITEM _src ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
  set(_all ${_src})
  list(FILTER _src INCLUDE REGEX "\\.(cpp|qrc)$")
  if(_src)
    add_library(${name} STATIC ${_all})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${M_DEPS} PRIVATE ${M_PRIVATE})
    quenbypc_pch(${name} ${M_PCH})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${M_DEPS} ${M_PRIVATE})
  endif()
endfunction()

# Qt Test defines the test program's own folders as macros; no test reads them, and
# leaving them out lets every test program share one precompiled header.
# The test programs' own code is compiled with -O1: it is mostly GoogleTest's macros, which
# take a quarter longer to compile at -O2 for no gain in what the tests check (the program's
# code they link keeps the build's own optimisation).
function(quenbypc_test_flags target)
  target_compile_options(${target} PRIVATE -UQT_TESTCASE_BUILDDIR -UQT_TESTCASE_SOURCEDIR -O1)
endfunction()

# One test executable per folder of tests/, linked with the shared test main.
# EXCLUDE names source files of the folder that belong to other programs.
function(quenbypc_test name)
  cmake_parse_arguments(T "" "SHARDS" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(ex ${T_EXCLUDE})
    list(REMOVE_ITEM _src ${CMAKE_CURRENT_SOURCE_DIR}/${ex})
  endforeach()
  set(_cpp ${_src})
  list(FILTER _cpp INCLUDE REGEX "\\.cpp$")
  if(NOT _cpp)
    return()
  endif()
  add_executable(${name} ${_src})
  target_link_libraries(${name} PRIVATE test_support ${T_DEPS})
  quenbypc_test_flags(${name})
  quenbypc_pch(${name} tests)
  # A long program is registered as SHARDS tests, each running its share of the cases
  # (GoogleTest's own sharding), so that ctest spreads it over the cores.
  if(NOT T_SHARDS)
    set(T_SHARDS 1)
  endif()
  math(EXPR _last "${T_SHARDS} - 1")
  foreach(i RANGE ${_last})
    set(_env "QT_QPA_PLATFORM=offscreen;QUENBYPC_BUILD_DIR=${PROJECT_BINARY_DIR}")
    if(T_SHARDS GREATER 1)
      set(_test ${name}_${i})
      list(APPEND _env "GTEST_TOTAL_SHARDS=${T_SHARDS}" "GTEST_SHARD_INDEX=${i}")
    else()
      set(_test ${name})
    endif()
    add_test(NAME ${_test} COMMAND ${name})
    set_tests_properties(${_test} PROPERTIES ENVIRONMENT "${_env}" TIMEOUT 900)
  endforeach()
endfunction()

# One benchmark executable per source file of bench/.
function(quenbypc_bench name source)
  cmake_parse_arguments(B "" "" "DEPS" ${ARGN})
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE benchmark::benchmark ${B_DEPS})
  quenbypc_pch(${name} qt_widgets)
endfunction()

# A test program that drives agency-sim from the outside: it links the harness
# (tests/support/sim_harness.*, one library compiled once for every program that uses it)
# and is built after the simulator it starts.
function(quenbypc_uses_sim target)
  if(NOT TARGET ${target})
    return()
  endif()
  if(NOT TARGET sim_harness)
    add_library(sim_harness STATIC ${PROJECT_SOURCE_DIR}/tests/support/sim_harness.cpp
                ${PROJECT_SOURCE_DIR}/tests/support/sim_harness.h)
    target_include_directories(sim_harness PUBLIC ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(sim_harness PUBLIC qb_core Qt6::Network)
    quenbypc_pch(sim_harness qt_core)
  endif()
  target_link_libraries(${target} PRIVATE sim_harness)
  if(TARGET agency-sim)
    add_dependencies(${target} agency-sim)
  endif()
endfunction()
