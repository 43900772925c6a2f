# 32-bit ARM Linux (hard float) with Debian's cross compiler; programs and
# tests run under qemu-user with the target's library root.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)
set(CMAKE_FIND_ROOT_PATH /usr/arm-linux-gnueabihf)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# How a test starts one of the target's programs. The library path keeps the
# loader and the C library of the cross root together, even where the
# machine also has the target's own C library installed (multiarch), which
# the cross root's loader would otherwise find first.
set(TARSEL_TARGET_RUNNER qemu-arm -L /usr/arm-linux-gnueabihf
    -E LD_LIBRARY_PATH=/usr/arm-linux-gnueabihf/lib)
# How CTest starts a test binary: the private namespace is made on the host
# side, since the kernel cannot start the target's programs by itself.
set(CMAKE_CROSSCOMPILING_EMULATOR
    ${CMAKE_CURRENT_LIST_DIR}/../scripts/isolated-run ${TARSEL_TARGET_RUNNER})

# GCC on 32-bit ARM notes at each function that passes some types (an
# iterator of a vector of 64-bit values, for one) that their passing changed
# in GCC 7.1 (-Wpsabi).
# That matters only beside code built by GCC before 7.1, which nothing here
# links with: the notes are only notes, and would hide real warnings.
set(CMAKE_C_FLAGS_INIT -Wno-psabi)
set(CMAKE_CXX_FLAGS_INIT -Wno-psabi)
