# The page module as a WebAssembly library, built by clang with Debian's
# WASI C library and libc++ (wasi-libc, libc++-dev-wasm32,
# libclang-rt-dev-wasm32) and linked by wasm-ld (lld).  CMake 3.25 knows no
# WASI platform: the generic one builds plain static libraries and one module.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_CXX_COMPILER_TARGET wasm32-wasi)
set(CMAKE_SYSROOT /usr)
# Debian's libc++ for WASI has no exceptions: what would throw aborts,
# which traps.
set(CMAKE_CXX_FLAGS_INIT -fno-exceptions)
set(VEILMARK_WASM ON)
