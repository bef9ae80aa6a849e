# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package of a cross build, for example for a Raspberry Pi:
#
#   cmake -S . -B build-arm64 -DCMAKE_BUILD_TYPE=Release -DORVATRIX_TESTS=OFF \
#         -DCMAKE_SYSTEM_NAME=Linux -DCMAKE_SYSTEM_PROCESSOR=aarch64 \
#         -DCMAKE_CXX_COMPILER=aarch64-linux-gnu-g++
#   cmake --build build-arm64 && (cd build-arm64 && cpack -G DEB)
#
# The package's architecture is the one the compiler builds for, but for an
# armel build (below: armhf, for every Raspberry Pi, from arm-linux-gnueabi-g++
# with -DCMAKE_SYSTEM_PROCESSOR=arm). Its
# dependencies come from the libraries of Debian's cross toolchain
# (/usr/TRIPLET/lib, packages such as libc6-arm64-cross): dpkg-shlibdeps reads
# them through a wrapper that names each as the target's own package (libc6,
# not libc6:arm64 or libc6-arm64-cross).
if(NOT CMAKE_CROSSCOMPILING)
  return()
endif()

execute_process(COMMAND ${CMAKE_CXX_COMPILER} -dumpmachine
                OUTPUT_VARIABLE ORVATRIX_TARGET_TRIPLET OUTPUT_STRIP_TRAILING_WHITESPACE)
find_program(ORVATRIX_DPKG_ARCHITECTURE dpkg-architecture)
if(NOT ORVATRIX_TARGET_TRIPLET OR NOT ORVATRIX_DPKG_ARCHITECTURE)
  message(STATUS "Cross build without dpkg-architecture: no Debian package for it")
  return()
endif()
execute_process(COMMAND ${ORVATRIX_DPKG_ARCHITECTURE} -t ${ORVATRIX_TARGET_TRIPLET} -qDEB_HOST_ARCH
                OUTPUT_VARIABLE ORVATRIX_DEB_ARCH OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)

# A build for Debian's armel ABI (ARMv5TE, soft float) is linked statically and
# packaged as armhf: the 32-bit Raspberry Pi OS is armhf built for ARMv6, while
# Debian's armhf compiler and libraries are ARMv7 Thumb-2 code that the ARMv6
# Pis (Zero, Zero W, 1) cannot run. A static program needs no loader or library
# of its own ABI, and ARMv5TE code runs on every ARM core of every Pi.
if(ORVATRIX_DEB_ARCH STREQUAL "armel")
  target_link_options(orvatrix PRIVATE -static)
  install(FILES cmake/debian/static-lintian-overrides DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
          RENAME orvatrix)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE armhf)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
  return()
endif()
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${ORVATRIX_DEB_ARCH})

set(ORVATRIX_CROSS_SHLIBDEPS ${ORVATRIX_PACKAGING_DIR}/dpkg-shlibdeps-${ORVATRIX_DEB_ARCH})
file(WRITE ${ORVATRIX_CROSS_SHLIBDEPS}
"#!/bin/sh
# dpkg-shlibdeps for the ${ORVATRIX_DEB_ARCH} package, from the cross toolchain's libraries.
out=$(DEB_HOST_ARCH=${ORVATRIX_DEB_ARCH} dpkg-shlibdeps -l/usr/${ORVATRIX_TARGET_TRIPLET}/lib \"$@\") || exit
printf '%s\\n' \"$out\" | sed -e 's/:${ORVATRIX_DEB_ARCH}//g' -e 's/-${ORVATRIX_DEB_ARCH}-cross//g'
")
file(CHMOD ${ORVATRIX_CROSS_SHLIBDEPS} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
     WORLD_READ WORLD_EXECUTE)
# CPack looks for dpkg-shlibdeps only when this names none.
set(ORVATRIX_CPACK_CONFIG ${ORVATRIX_PACKAGING_DIR}/CPackCross.cmake)
file(WRITE ${ORVATRIX_CPACK_CONFIG} "set(SHLIBDEPS_EXECUTABLE \"${ORVATRIX_CROSS_SHLIBDEPS}\")\n")
set(CPACK_PROJECT_CONFIG_FILE ${ORVATRIX_CPACK_CONFIG})
