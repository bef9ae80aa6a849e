# Installation and packaging rules.
include(GNUInstallDirs)

# `orvatrix --version` tells the project's version.
set_property(SOURCE src/run/CommandLineOptions.cc APPEND PROPERTY
             COMPILE_DEFINITIONS "ORVATRIX_VERSION=\"${PROJECT_VERSION}\"")

install(TARGETS orvatrix RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
