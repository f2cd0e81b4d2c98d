# Helpers that every library, test and benchmark folder uses.
#
# wendril_library(NAME [DEPS targets...])
#   A static library of every .cpp file in the calling folder. Sources include
#   each other from src/ ("Wendril.Syntax/Text/SourceText.h").
# wendril_test(NAME [LIBS targets...])
#   A GoogleTest binary of every .cpp file in the calling folder, registered
#   with ctest under the label "unit".

function(wendril_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  # A folder that has only headers so far is still a library others can use.
  if(NOT sources)
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${sources})
  if(WENDRIL_TIDY_COMMAND)
    set_target_properties(${name} PROPERTIES CXX_CLANG_TIDY "${WENDRIL_TIDY_COMMAND}")
  endif()
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_definitions(${name} PUBLIC
    WENDRIL_VERSION="${PROJECT_VERSION}")
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

function(wendril_test name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  # A test folder whose first test is still being written has nothing to build.
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main
    GTest::gmock)
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  set_tests_properties(${name} PROPERTIES LABELS unit)
endfunction()

# wendril_bench(NAME [LIBS targets...]): a Google Benchmark binary from
# bench/NAME.cpp.
function(wendril_bench name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  add_executable(${name} ${PROJECT_SOURCE_DIR}/bench/${name}.cpp)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# wendril_fuzz(NAME [LIBS targets...]): a fuzz target from fuzz/NAME.cpp.
# With -DWENDRIL_FUZZ=ON (clang) it is a libFuzzer binary. Otherwise, when
# the tests are built, it is linked with a small replay main instead and one
# ctest case runs its seed corpus (fuzz/corpus/NAME) through it, so a target
# that stops compiling or a fixed crash that comes back fails the tests.
function(wendril_fuzz name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  if(WENDRIL_FUZZ)
    add_executable(${name} ${PROJECT_SOURCE_DIR}/fuzz/${name}.cpp)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    return()
  endif()
  add_executable(${name} ${PROJECT_SOURCE_DIR}/fuzz/${name}.cpp
    ${PROJECT_SOURCE_DIR}/fuzz/ReplayMain.cpp)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  add_test(NAME fuzz/${name} COMMAND ${name} ${PROJECT_SOURCE_DIR}/fuzz/corpus/${name})
  set_tests_properties(fuzz/${name} PROPERTIES LABELS "unit;fuzz")
endfunction()

# The end-to-end drivers run on the system's Python: it starts fastest (a version manager's shim
# adds a quarter of a second to every case).
find_program(WENDRIL_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT WENDRIL_PYTHON)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(WENDRIL_PYTHON ${Python3_EXECUTABLE})
endif()
