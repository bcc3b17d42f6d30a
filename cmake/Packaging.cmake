# Installing marvik-hid-tester where Linux expects it, and its Debian package through CPack:
#   bin/marvik-hid-tester                         the program
#   lib/udev/rules.d/70-marvik-hid-tester.rules   hidraw access for the user at the seat
#   share/applications/marvik-hid-tester.desktop  the desktop entry
#   share/man/man1/marvik-hid-tester.1            the manual page
#   share/doc/marvik-hid-tester/                  the licence and the changelog
# cmake --install <build> [--prefix /usr]; cpack -G DEB in the build directory makes the package.
# The Windows build installs the program alone.
if(NOT TARGET marvik-hid-tester)
  return()
endif()

include(GNUInstallDirs)
set(packaging_dir ${MARVIK_SOURCE_ROOT}/packaging/linux)

install(TARGETS marvik-hid-tester RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)
if(NOT WIN32)
  # udev reads rules from /usr/lib/udev/rules.d and /usr/local/lib/udev/rules.d: lib, not the
  # architecture's library directory.
  install(FILES ${packaging_dir}/70-marvik-hid-tester.rules DESTINATION lib/udev/rules.d COMPONENT program)
  install(FILES ${packaging_dir}/marvik-hid-tester.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
          COMPONENT program)
  install(FILES ${packaging_dir}/marvik-hid-tester.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT program)
  install(FILES ${MARVIK_SOURCE_ROOT}/LICENSE ${MARVIK_SOURCE_ROOT}/CHANGELOG.md
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/marvik-hid-tester COMPONENT program)
  # The HID Usage Tables built into the program come under their own licence (data/hut/README.md).
  install(FILES ${MARVIK_SOURCE_ROOT}/data/hut/LICENSE RENAME LICENSE.hid-usage-tables
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/marvik-hid-tester COMPONENT program)
endif()

set(CPACK_PACKAGE_NAME marvik-hid-tester)
set(CPACK_PACKAGE_VENDOR "Marvik Labs")
set(CPACK_PACKAGE_CONTACT "Marvik HID Tester maintainers <hid-tester@marvik.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "USB HID device tester: list, decode, read, send, record and replay")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${MARVIK_SOURCE_ROOT}/LICENSE)
set(CPACK_COMPONENTS_ALL program)
set(CPACK_DEB_COMPONENT_INSTALL OFF)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The names of vendors, products and usages come from the USB ID database.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS usb.ids)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "The Marvik HID Tester lists every HID interface, decodes report descriptors and\nreports with the HID parser services, sends feature and output reports, and records\nand replays devices in the Linux HID tools' format. A udev rule gives the user at\nthe seat access to the hidraw nodes.")
set(CPACK_STRIP_FILES ON)
include(CPack)
