# The Debian libraries the system is built on (scripts/setup installs them).

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(fmt REQUIRED)
# Beast and Asio are headers; Boost.URL is a library, linked statically like the others.
set(Boost_USE_STATIC_LIBS ON)
find_package(Boost 1.81 REQUIRED COMPONENTS url)
find_path(RAPIDJSON_INCLUDE_DIR rapidjson/document.h REQUIRED)
add_library(RapidJSON INTERFACE IMPORTED)
target_include_directories(RapidJSON INTERFACE ${RAPIDJSON_INCLUDE_DIR})

# wendril_system_library(TARGET MODULE): the imported target TARGET links the
# pkg-config MODULE. A target that links it gets the shared libraries, unless
# its WENDRIL_STATIC_DEPS property is on: then the static archives, with the
# system libraries they need. Only the executable sets the property (see
# src/Wendril/CMakeLists.txt): tests and benchmarks keep the shared libraries,
# which link faster and keep their binaries small.
function(wendril_system_library target module)
  string(MAKE_C_IDENTIFIER "wendril_${module}" prefix)
  pkg_check_modules(${prefix} REQUIRED QUIET ${module})
  set(is_static "$<BOOL:$<TARGET_PROPERTY:WENDRIL_STATIC_DEPS>>")
  set(items)
  foreach(library IN LISTS ${prefix}_LINK_LIBRARIES)
    list(APPEND items "$<$<NOT:${is_static}>:${library}>")
  endforeach()
  foreach(name IN LISTS ${prefix}_STATIC_LIBRARIES)
    # The C library's own parts stay shared, as the C library does.
    if(name MATCHES "^(c|m|dl|pthread|rt)$")
      list(APPEND items "$<${is_static}:${name}>")
      continue()
    endif()
    find_library(${prefix}_${name}_ARCHIVE NAMES lib${name}.a
      HINTS ${${prefix}_STATIC_LIBRARY_DIRS} REQUIRED)
    list(APPEND items "$<${is_static}:${${prefix}_${name}_ARCHIVE}>")
  endforeach()
  list(APPEND items "$<${is_static}:Threads::Threads>")
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  target_include_directories(${target} INTERFACE ${${prefix}_INCLUDE_DIRS})
  target_link_libraries(${target} INTERFACE ${items})
endfunction()

wendril_system_library(ICU::uc icu-uc)
wendril_system_library(ICU::i18n icu-i18n)
wendril_system_library(OpenSSL::Crypto libcrypto)
wendril_system_library(PkgConfig::PCRE2 libpcre2-16)
wendril_system_library(PkgConfig::GMP gmp)
wendril_system_library(PkgConfig::YAML yaml-0.1)
wendril_system_library(PkgConfig::ARGON2 libargon2)
wendril_system_library(PkgConfig::XCRYPT libxcrypt)
wendril_system_library(SQLite::SQLite3 sqlite3)
wendril_system_library(PkgConfig::CMARK libcmark-gfm)
# cmark-gfm's extensions (tables, strikethrough, task lists, autolinks) have no pkg-config file.
find_library(wendril_cmark_extensions_shared NAMES cmark-gfm-extensions REQUIRED)
find_library(wendril_cmark_extensions_static NAMES libcmark-gfm-extensions.a REQUIRED)
find_library(wendril_cmark_static NAMES libcmark-gfm.a REQUIRED)
add_library(CMark::Extensions INTERFACE IMPORTED GLOBAL)
# The static extensions call into the core library, so its archive follows them.
target_link_libraries(CMark::Extensions INTERFACE
  "$<IF:$<BOOL:$<TARGET_PROPERTY:WENDRIL_STATIC_DEPS>>,${wendril_cmark_extensions_static};${wendril_cmark_static},${wendril_cmark_extensions_shared}>"
  PkgConfig::CMARK)
# The server clients are loaded with dlopen when a script first talks to a server, so only
# their headers are part of the build (and no script pays for loading them at start).
pkg_check_modules(wendril_libpq REQUIRED QUIET libpq)
add_library(PostgreSQL::Headers INTERFACE IMPORTED GLOBAL)
target_include_directories(PostgreSQL::Headers INTERFACE ${wendril_libpq_INCLUDE_DIRS})
pkg_check_modules(wendril_libmariadb REQUIRED QUIET libmariadb)
add_library(MariaDB::Headers INTERFACE IMPORTED GLOBAL)
target_include_directories(MariaDB::Headers INTERFACE ${wendril_libmariadb_INCLUDE_DIRS})

if(WENDRIL_TESTS)
  find_package(GTest REQUIRED)
endif()
if(WENDRIL_BENCH)
  find_package(benchmark REQUIRED)
endif()
