# The Debian libraries the system is built on (scripts/setup installs them).

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(fmt REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(ICU REQUIRED COMPONENTS uc i18n)
pkg_check_modules(PCRE2 REQUIRED IMPORTED_TARGET libpcre2-16)
pkg_check_modules(GMP REQUIRED IMPORTED_TARGET gmp)
find_path(RAPIDJSON_INCLUDE_DIR rapidjson/document.h REQUIRED)
add_library(RapidJSON INTERFACE IMPORTED)
target_include_directories(RapidJSON INTERFACE ${RAPIDJSON_INCLUDE_DIR})

if(WENDRIL_TESTS)
  find_package(GTest REQUIRED)
endif()
if(WENDRIL_BENCH)
  find_package(benchmark REQUIRED)
endif()
