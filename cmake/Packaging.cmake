# Installation and packaging rules.
include(GNUInstallDirs)
install(TARGETS orvatrix RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
