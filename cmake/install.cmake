# What an installation holds and the Debian packages made of it (make package).
#
# Two packages: tandrel (the programs, their manual pages, completion and documentation, no GUI
# library) and tandrel-dialog (the Qt plugin that draws the dialog, with its desktop entry and
# icon, and tandrel-dialog, the dynamically linked twin of the static tandrel that loads it). Both
# live in the architecture's library folder; tandrel finds them from its own path
# (TANDREL_PLUGIN_FROM_BIN, relative to the folder of the program).
include(GNUInstallDirs)

set(tandrel_programs tandrel tandrel-board)
if(TARGET tandrel-i2c)
  list(APPEND tandrel_programs tandrel-i2c)
endif()
install(TARGETS ${tandrel_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT programs)
install(TARGETS tandrel-ui-qt LIBRARY DESTINATION ${TANDREL_PLUGIN_DIR} COMPONENT dialog)
# The dynamically linked twin of the static tandrel, which a run that shows the dialog becomes.
install(TARGETS tandrel-dialog RUNTIME DESTINATION ${TANDREL_PLUGIN_DIR} COMPONENT dialog)

set(tandrel_packaging ${PROJECT_SOURCE_DIR}/packaging)
set(tandrel_generated ${PROJECT_BINARY_DIR}/packaging)

# Manual pages carry the version and are compressed, as Debian keeps them.
find_program(TANDREL_GZIP gzip REQUIRED)
set(tandrel_man_pages tandrel tandrel-board)
if(TARGET tandrel-i2c)
  list(APPEND tandrel_man_pages tandrel-i2c)
endif()
string(TIMESTAMP tandrel_man_date "%Y-%m-%d" UTC)
string(TIMESTAMP tandrel_changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(TANDREL_MAINTAINER_ADDRESS "Tandrel developers <developers@tandrel.invalid>" CACHE STRING
    "The maintainer the packages name")
foreach(page ${tandrel_man_pages})
  configure_file(${tandrel_packaging}/man/${page}.1 ${tandrel_generated}/man/${page}.1 @ONLY)
  add_custom_command(OUTPUT ${tandrel_generated}/man/${page}.1.gz
                     COMMAND ${TANDREL_GZIP} -9nf -k ${tandrel_generated}/man/${page}.1
                     DEPENDS ${tandrel_generated}/man/${page}.1 VERBATIM)
  list(APPEND tandrel_man_outputs ${tandrel_generated}/man/${page}.1.gz)
endforeach()

# Each package's changelog, as Debian's tools expect one (native packages: changelog.gz).
foreach(package tandrel tandrel-dialog)
  configure_file(${tandrel_packaging}/changelog.in ${tandrel_generated}/${package}/changelog @ONLY)
  add_custom_command(OUTPUT ${tandrel_generated}/${package}/changelog.gz
                     COMMAND ${TANDREL_GZIP} -9nf -k ${tandrel_generated}/${package}/changelog
                     DEPENDS ${tandrel_generated}/${package}/changelog VERBATIM)
  list(APPEND tandrel_changelogs ${tandrel_generated}/${package}/changelog.gz)
endforeach()
add_custom_target(tandrel-package-files ALL DEPENDS ${tandrel_man_outputs} ${tandrel_changelogs})

foreach(man ${tandrel_man_pages})
  install(FILES ${tandrel_generated}/man/${man}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT programs)
endforeach()

install(FILES ${tandrel_packaging}/completion/tandrel-board
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions COMPONENT programs)
if(TARGET tandrel-i2c)
  install(FILES ${tandrel_packaging}/completion/tandrel-i2c
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions COMPONENT programs)
endif()

# Documentation: the README and the presets as TOML profiles to start a board of one's own from.
# tandrel is linked statically on purpose (app/CMakeLists.txt): said so to lintian.
install(FILES ${tandrel_packaging}/lintian/tandrel DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        COMPONENT programs)

set(tandrel_doc ${CMAKE_INSTALL_DATADIR}/doc/tandrel)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${tandrel_packaging}/copyright
        ${tandrel_generated}/tandrel/changelog.gz DESTINATION ${tandrel_doc} COMPONENT programs)
# The presets are written at installation by the tool that knows them (under the emulator in a
# cross build), so that no build runs it.
install(CODE "execute_process(COMMAND \"${CMAKE_COMMAND}\" -DBOARD_TOOL=$<TARGET_FILE:tandrel-board>
                \"-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}\"
                \"-DOUT=\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${tandrel_doc}/presets\"
                -P \"${PROJECT_SOURCE_DIR}/cmake/write_presets.cmake\" RESULT_VARIABLE failed)
              if(failed)
                message(FATAL_ERROR \"the presets could not be written\")
              endif()" COMPONENT programs)

set(tandrel_dialog_doc ${CMAKE_INSTALL_DATADIR}/doc/tandrel-dialog)
install(FILES ${tandrel_packaging}/copyright ${tandrel_generated}/tandrel-dialog/changelog.gz
        DESTINATION ${tandrel_dialog_doc} COMPONENT dialog)
install(FILES ${tandrel_packaging}/tandrel.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT dialog)
install(FILES ${tandrel_packaging}/tandrel.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        COMPONENT dialog)

# Debian packages.
if(CMAKE_CROSSCOMPILING AND CMAKE_LIBRARY_ARCHITECTURE STREQUAL "arm-linux-gnueabihf")
  set(tandrel_deb_architecture armhf)
else()
  find_program(TANDREL_DPKG dpkg)
  if(TANDREL_DPKG)
    execute_process(COMMAND ${TANDREL_DPKG} --print-architecture OUTPUT_VARIABLE tandrel_deb_architecture
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
  endif()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tandrel)
set(CPACK_PACKAGE_VERSION ${TANDREL_VERSION})
set(CPACK_PACKAGE_VENDOR "Tandrel developers")
set(CPACK_PACKAGE_CONTACT "${TANDREL_MAINTAINER_ADDRESS}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_OUTPUT_FILE_PREFIX ${PROJECT_BINARY_DIR}/packages)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL programs dialog)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${tandrel_deb_architecture})
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends from the shared libraries the files actually need (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_NAME tandrel)
# The first line of a description is the package's synopsis; an empty line separates paragraphs.
set(CPACK_DEBIAN_PROGRAMS_DESCRIPTION "I2C diagnostic tool for computer-on-modules
Tandrel scans an I2C bus for slaves, reads a register of a slave and writes a
value or a byte string to it. It runs on a simulated computer-on-module of
five SoC families (i.MX6, i.MX7, Vybrid, Tegra, PXA) with register-level
behaviour, slave devices and faults, and on the machine's own I2C adapters.

This package holds the command-line programs: tandrel, tandrel-board (the
window into the simulated module) and the scripting tool tandrel-i2c.")
set(CPACK_DEBIAN_DIALOG_PACKAGE_NAME tandrel-dialog)
set(CPACK_DEBIAN_DIALOG_DESCRIPTION "dialog window of the Tandrel I2C diagnostic tool
Tandrel scans an I2C bus for slaves, reads a register of a slave and writes a
value or a byte string to it.

This package holds the dialog window that tandrel shows when it is started
without arguments, drawn with Qt 6, and its desktop entry.")
set(CPACK_DEBIAN_DIALOG_PACKAGE_DEPENDS "tandrel (= ${TANDREL_VERSION})")
include(CPack)
