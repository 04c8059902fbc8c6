# tools/cross/aarch64-linux-gnu.cmake -- the game for 64-bit ARM, built on an x86-64 Debian
# machine with Debian's cross compiler (g++-aarch64-linux-gnu) and the arm64 libraries through
# multiarch (libpng-dev:arm64, zlib1g-dev:arm64, libgtest-dev:arm64: tools/setup.sh --ci
# installs them). Programs the build runs (the asset tool, the test discovery) and the tests
# run under qemu-user. SDL2 is not looked for: the window programs are left out.
#   cmake --preset aarch64 && cmake --build --preset aarch64 && ctest --preset aarch64
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
# The cross C and C++ libraries live under /usr/aarch64-linux-gnu; the multiarch ones in
# /usr/lib/aarch64-linux-gnu, where qemu finds them when the prefix has no such file.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64;-L;/usr/aarch64-linux-gnu)
# pkg-config sees only arm64 packages (and so finds no SDL2).
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
