# Fuzz targets (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer), built with clang in a
# build directory of their own; tests/fuzz/run-fuzz configures one (build-fuzz) and runs them:
#   cmake -S . -B build-fuzz -DTANDLET_FUZZ=ON -DCMAKE_C_COMPILER=clang-14 \
#         -DCMAKE_CXX_COMPILER=clang++-14
#   cmake --build build-fuzz --target fuzz_targets
# Included before any target exists, so that the code under test is instrumented too.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "TANDLET_FUZZ needs clang for libFuzzer: configure with "
                      "-DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14")
endif()

# Light optimisation, line tables for the sanitizers' stack traces, and assertions kept on
# (no NDEBUG): they catch more, and the build is quicker.
set(CMAKE_C_FLAGS_RELWITHDEBINFO "-O1 -gline-tables-only")
set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O1 -gline-tables-only")

# Every source compiles in batches (a unity build): the headers are read and their templates
# instrumented once per batch, which more than halves this second compile of the sources.
set(CMAKE_UNITY_BUILD ON)

# Undefined behaviour stays recoverable in the code so that a report can be suppressed
# (UBSAN_OPTIONS=suppressions=...) when a pass must look past a fault already known; the
# targets stop at the first report unless told otherwise (fuzz_support.cpp).
add_compile_options(-fsanitize=address,undefined -fsanitize=fuzzer-no-link
                    -fno-omit-frame-pointer)
add_link_options(-fsanitize=address,undefined)

# The targets link the libraries that the rest of the build defines: add them last.
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR}
               CALL include ${CMAKE_SOURCE_DIR}/tests/fuzz/targets.cmake)
