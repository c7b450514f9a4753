# Cross-build for 32-bit Windows with Debian's mingw-w64 (the POSIX threads variant, which
# std::thread needs).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)
# Large-address aware: the 32-bit program may use up to 4 GB of address space on a 64-bit system
# (2 GB otherwise), so that a 1024 MB hash finds room beside everything else.
set(CMAKE_EXE_LINKER_FLAGS_INIT -Wl,--large-address-aware)
set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
