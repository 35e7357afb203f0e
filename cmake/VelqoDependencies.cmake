# Libraries from Debian used directly by our code.
find_package(PkgConfig REQUIRED)
find_package(nlohmann_json 3.11 CONFIG REQUIRED)
find_package(fmt CONFIG REQUIRED)
pkg_check_modules(FFTW3F REQUIRED IMPORTED_TARGET fftw3f)

if(VELQO_BUILD_TESTS)
    find_package(GTest CONFIG REQUIRED)
endif()

if(VELQO_BUILD_BENCHMARKS)
    find_package(benchmark CONFIG REQUIRED)
endif()
