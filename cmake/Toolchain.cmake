# Compiler flags, launcher and linker shared by every target.

if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  set(CMAKE_BUILD_TYPE Release CACHE STRING "" FORCE)
endif()

add_compile_options(-Wall -Wextra -Wno-unused-parameter)
# g++ 12 reports overlaps that cannot happen when an optimised build inlines
# a string concatenation such as u"<" + name (fixed in g++ 13); the warning
# would only teach code to avoid operator+.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  add_compile_options(-Wno-restrict)
endif()
# CI builds fail on a warning, so the tree stays warning-free.
if(WENDRIL_WERROR)
  add_compile_options(-Werror)
endif()

find_program(WENDRIL_CCACHE ccache)
if(WENDRIL_CCACHE)
  set(CMAKE_CXX_COMPILER_LAUNCHER ${WENDRIL_CCACHE})
endif()

# lld, else the system linker: linking is a large part of an incremental build
# once there are many test binaries. Not Debian 12's mold: it can start the
# read-only-after-relocation range on a page no segment maps (when the code ends
# in a page's last bytes and a thread_local follows), and the loader then
# refuses the binary; whether a change hits it depends on its size alone.
find_program(WENDRIL_LLD ld.lld)
if(WENDRIL_LLD)
  add_link_options(-fuse-ld=lld)
endif()

if(WENDRIL_SANITIZE)
  # The instrumentation makes g++ 12 see uninitialised members in std::regex's and
  # std::function's moves that are not there; the release build keeps that warning.
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
    -fno-sanitize-recover=undefined -Wno-maybe-uninitialized)
  add_link_options(-fsanitize=address,undefined)
endif()
if(WENDRIL_TSAN)
  # Asio's fenced blocks use atomic_thread_fence, which the thread sanitizer
  # does not model; g++ warns about every one (-Wtsan), and warnings are errors.
  # Its instrumentation at -O1 also makes g++ 12 see uninitialised optionals
  # that are not there; the release build keeps that warning.
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer -Wno-tsan
    -Wno-maybe-uninitialized)
  add_link_options(-fsanitize=thread)
endif()

# clang-tidy (the checks of .clang-tidy) runs over the sources in src/ while
# they compile; wendril_library and the program's own folder turn it on per
# target, so tests, benchmarks and fuzz targets are not checked. Flags only
# g++ knows (-Wno-restrict) are no error to it.
if(WENDRIL_TIDY)
  find_program(WENDRIL_CLANG_TIDY clang-tidy REQUIRED)
  set(WENDRIL_TIDY_COMMAND ${WENDRIL_CLANG_TIDY} --quiet --extra-arg=-Wno-unknown-warning-option)
endif()

# Fuzzing instruments every library; the fuzz targets add the libFuzzer main.
if(WENDRIL_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -g)
  add_link_options(-fsanitize=address,undefined)
endif()
