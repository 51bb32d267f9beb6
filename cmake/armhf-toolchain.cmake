# Cross build for ARMv7 Linux (Debian armhf) with Debian's cross compiler and the armhf
# libraries of a multiarch system (dpkg --add-architecture armhf; make setup-armhf).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)
set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabihf)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
# Qt's build tools (moc and friends) come from the build machine's own Qt.
set(QT_HOST_PATH /usr CACHE PATH "")
# The tests and the programs they start run under user-mode emulation.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm CACHE STRING "")
# 64-bit file offsets: a 32-bit readdir on a file system with 64-bit directory offsets (a 64-bit
# kernel under the emulator) fails with EOVERFLOW otherwise.
# -Wno-psabi: the compiler's note that GCC 7.1 changed how some records are passed on ARM, which
# concerns only code built with a compiler that old.
set(CMAKE_C_FLAGS_INIT "-D_FILE_OFFSET_BITS=64 -Wno-psabi")
set(CMAKE_CXX_FLAGS_INIT "-D_FILE_OFFSET_BITS=64 -Wno-psabi")
