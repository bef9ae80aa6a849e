# SPDX-License-Identifier: GPL-3.0-or-later
# Installation and packaging rules: the program, its manual page, the sample
# setup and the systemd units in their FHS places, and a Debian package built by
# CPack ("cpack -G DEB" in the build directory).
include(GNUInstallDirs)

# The package's maintainer is whoever builds it, named as Debian's tools name
# them (DEBFULLNAME and DEBEMAIL), else as the user and host that build it: the
# project has no address of its own to name.
if(NOT ORVATRIX_PACKAGE_MAINTAINER)
  execute_process(COMMAND id -un OUTPUT_VARIABLE ORVATRIX_BUILDER OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT ORVATRIX_BUILDER)
    set(ORVATRIX_BUILDER builder)
  endif()
  set(ORVATRIX_BUILDER_NAME "$ENV{DEBFULLNAME}")
  if(NOT ORVATRIX_BUILDER_NAME)
    set(ORVATRIX_BUILDER_NAME ${ORVATRIX_BUILDER})
  endif()
  set(ORVATRIX_BUILDER_ADDRESS "$ENV{DEBEMAIL}")
  if(NOT ORVATRIX_BUILDER_ADDRESS)
    cmake_host_system_information(RESULT ORVATRIX_BUILD_HOST QUERY FQDN)
    set(ORVATRIX_BUILDER_ADDRESS ${ORVATRIX_BUILDER}@${ORVATRIX_BUILD_HOST})
  endif()
  set(ORVATRIX_PACKAGE_MAINTAINER "${ORVATRIX_BUILDER_NAME} <${ORVATRIX_BUILDER_ADDRESS}>")
endif()
set(ORVATRIX_PACKAGE_MAINTAINER "${ORVATRIX_PACKAGE_MAINTAINER}"
    CACHE STRING "Maintainer named in the Debian package: \"Name <address>\" of whoever builds it")

# `orvatrix --version` tells the project's version.
set_property(SOURCE src/run/CommandLineOptions.cc APPEND PROPERTY
             COMPILE_DEFINITIONS "ORVATRIX_VERSION=\"${PROJECT_VERSION}\"")
set(ORVATRIX_SYSTEMD_UNIT_DIR "lib/systemd/system"
    CACHE STRING "Where the systemd units go, below the installation prefix")
set(ORVATRIX_PACKAGE_DATE "Wed, 23 Dec 2026 08:00:00 +0000"
    CACHE STRING "Date of the package's changelog entry")

install(TARGETS orvatrix RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Debian wants manual pages and changelogs compressed with gzip -9n (no name, no
# time stamp, so that builds are reproducible).
find_program(ORVATRIX_GZIP gzip)
set(ORVATRIX_PACKAGING_DIR ${PROJECT_BINARY_DIR}/packaging)

file(WRITE ${ORVATRIX_PACKAGING_DIR}/changelog
"orvatrix (${PROJECT_VERSION}) unstable; urgency=medium

  * Orvatrix ${PROJECT_VERSION}: the program, its manual page, the sample setup
    and systemd units for scheduled and file-triggered runs.

 -- ${ORVATRIX_PACKAGE_MAINTAINER}  ${ORVATRIX_PACKAGE_DATE}
")

foreach(page man/orvatrix.1)
  get_filename_component(name ${page} NAME)
  if(ORVATRIX_GZIP)
    add_custom_command(OUTPUT ${ORVATRIX_PACKAGING_DIR}/${name}.gz
                       COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/${page} ${ORVATRIX_PACKAGING_DIR}/${name}
                       COMMAND ${ORVATRIX_GZIP} -9nf ${ORVATRIX_PACKAGING_DIR}/${name}
                       DEPENDS ${PROJECT_SOURCE_DIR}/${page} VERBATIM)
    list(APPEND ORVATRIX_PACKAGING_FILES ${ORVATRIX_PACKAGING_DIR}/${name}.gz)
    install(FILES ${ORVATRIX_PACKAGING_DIR}/${name}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  else()
    install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
endforeach()
if(ORVATRIX_GZIP)
  add_custom_command(OUTPUT ${ORVATRIX_PACKAGING_DIR}/changelog.gz
                     COMMAND ${ORVATRIX_GZIP} -9nkf ${ORVATRIX_PACKAGING_DIR}/changelog
                     DEPENDS ${ORVATRIX_PACKAGING_DIR}/changelog VERBATIM)
  list(APPEND ORVATRIX_PACKAGING_FILES ${ORVATRIX_PACKAGING_DIR}/changelog.gz)
  install(FILES ${ORVATRIX_PACKAGING_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
else()
  install(FILES ${ORVATRIX_PACKAGING_DIR}/changelog DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()
# The compressed files are built with the program, so that an install finds them.
add_custom_target(orvatrix_packaging_files ALL DEPENDS ${ORVATRIX_PACKAGING_FILES})

install(FILES cmake/debian/copyright README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY examples/demo/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
install(FILES contrib/orvatrix.logrotate contrib/orvatrix-fbb-server DESTINATION ${CMAKE_INSTALL_DOCDIR}/contrib)

# The units and the crontab line name the program and the README where this
# installation puts them; the prefix is known only when installing (CPack
# installs below /usr). Each destination gets its own copies, so that
# installations at the same time do not share them.
foreach(placed orvatrix@.service:${ORVATRIX_SYSTEMD_UNIT_DIR} orvatrix@.path:${ORVATRIX_SYSTEMD_UNIT_DIR}
               orvatrix@.timer:${ORVATRIX_SYSTEMD_UNIT_DIR} orvatrix.crontab:${CMAKE_INSTALL_DOCDIR}/contrib)
  string(REPLACE ":" ";" placed ${placed})
  list(GET placed 0 name)
  list(GET placed 1 name_destination)
  install(CODE "
    file(READ \"${PROJECT_SOURCE_DIR}/contrib/${name}\" text)
    string(REPLACE \"/usr/bin/orvatrix\" \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/orvatrix\" text \"\${text}\")
    string(REPLACE \"/usr/share/doc/orvatrix/\" \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DOCDIR}/\" text \"\${text}\")
    string(MD5 destination \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
    file(WRITE \"${ORVATRIX_PACKAGING_DIR}/units-\${destination}/${name}\" \"\${text}\")
    file(INSTALL \"${ORVATRIX_PACKAGING_DIR}/units-\${destination}/${name}\"
         DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${name_destination}\"
         FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    file(REMOVE_RECURSE \"${ORVATRIX_PACKAGING_DIR}/units-\${destination}\")
  ")
endforeach()

set(CPACK_PACKAGE_NAME orvatrix)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Orvatrix developers")
set(CPACK_PACKAGE_CONTACT ${ORVATRIX_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "file-request server for packet-radio BBSes")
# One line of the extended description per line here, each under 80 columns.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Orvatrix answers the file requests that users of a packet-radio bulletin\n"
  "board system (BBS) send to the server's mailbox. The BBS exports the\n"
  "messages addressed to the server into a request file; Orvatrix, run as a\n"
  "batch job from cron or systemd, sends the requested files, directory\n"
  "listings, index searches and subject database entries as reply messages in\n"
  "the BBS's import format, cut into parts sized for each requester's link,\n"
  "logs every request and retires the request file.\n"
  ".\n"
  "It works with LinBPQ, LinFBB and other BBSes that export and import\n"
  "messages as text files. The package holds the program, its manual page, a\n"
  "sample setup and systemd units for scheduled and file-triggered runs.")
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION hamradio)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${ORVATRIX_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The maintainer scripts create the system user the units run as and remove the
# links of enabled instances that a removal leaves dangling.
set(CPACK_DEBIAN_PACKAGE_DEPENDS adduser)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${PROJECT_SOURCE_DIR}/cmake/debian/postinst
    ${PROJECT_SOURCE_DIR}/cmake/debian/prerm
    ${PROJECT_SOURCE_DIR}/cmake/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(cmake/CrossPackaging.cmake)
include(CPack)
