# What both Darwin configurations made on Linux (scripts/macos/link-shape.sh and
# scripts/macos/link.sh) tell CMake about the target and the compiler; each script's own
# toolchain file sets the compiler wrapper and includes this.
set(CMAKE_SYSTEM_NAME Darwin)
set(CMAKE_SYSTEM_VERSION 24.0)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
# CMake's checks stop at an object: linking would need Qt built for macOS, and zig would first
# build libc++ for macOS, minutes on a fresh machine. For the same reason CMake is told which
# compiler this is (zig 0.11 is clang 16) instead of finding out by linking.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(CMAKE_CXX_COMPILER_ID_RUN TRUE)
set(CMAKE_CXX_COMPILER_ID Clang)
set(CMAKE_CXX_COMPILER_VERSION 16.0.6)
set(CMAKE_CXX_STANDARD_COMPUTED_DEFAULT 17)
set(CMAKE_CXX_EXTENSIONS_COMPUTED_DEFAULT ON)
