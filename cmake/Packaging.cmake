# Installing marvik-hid-tester where each system expects it, and its packages through CPack.
#
# Linux (component "program"):
#   bin/marvik-hid-tester                         the program
#   lib/udev/rules.d/70-marvik-hid-tester.rules   hidraw access for the user at the seat, to devices
#                                                 that are no input devices (keyboards, mice, ...)
#   share/marvik-hid-tester/udev/70-marvik-hid-tester-all-devices.rules
#                                                 the opt-in rule for every hidraw node (not active)
#   share/applications/marvik-hid-tester.desktop  the desktop entry
#   share/icons/hicolor/scalable/apps/marvik-hid-tester.svg   its icon
#   share/man/man1/marvik-hid-tester.1.gz         the manual page
#   share/doc/marvik-hid-tester/                  copyright (the licences, in Debian's machine-readable
#                                                 format), changelog.gz (Debian's, for the package's
#                                                 version) and CHANGELOG.md (what changed)
# cpack -G DEB in the build directory makes two packages: marvik-hid-tester (the program) and
# libmarvik-hid-dev (the library, its headers, CMake package and pkg-config file: the component
# "development" of cmake/InstallLibrary.cmake). The program's package applies its udev rule to the
# present devices when it is installed and removed (packaging/linux/debian).
#
# Windows (component "program"), all in one folder:
#   marvik-hid-tester.exe, marvik-hid-tester.com (the console companion), README.md, LICENSE,
#   LICENSE.hid-usage-tables, CHANGELOG.md
# cpack -G ZIP in the build directory makes marvik-hid-tester-<version>-win32.zip (-win64 for the
# 64-bit build) of these.
if(NOT TARGET marvik-hid-tester)
  return()
endif()

include(GNUInstallDirs)
set(packaging_dir ${MARVIK_SOURCE_ROOT}/packaging/linux)
set(package_contact "Marvik HID Tester maintainers <hid-tester@marvik.invalid>")

if(WIN32)
  install(TARGETS marvik-hid-tester marvik-hid-tester-console RUNTIME DESTINATION . COMPONENT program)
  install(FILES ${MARVIK_SOURCE_ROOT}/README.md ${MARVIK_SOURCE_ROOT}/LICENSE ${MARVIK_SOURCE_ROOT}/CHANGELOG.md
          DESTINATION . COMPONENT program)
  # The HID Usage Tables built into the program come under their own licence (data/hut/README.md).
  install(FILES ${MARVIK_SOURCE_ROOT}/data/hut/LICENSE RENAME LICENSE.hid-usage-tables DESTINATION .
          COMPONENT program)
else()
  install(TARGETS marvik-hid-tester RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)
  # udev reads rules from /usr/lib/udev/rules.d and /usr/local/lib/udev/rules.d: lib, not the
  # architecture's library directory.
  install(FILES ${packaging_dir}/70-marvik-hid-tester.rules DESTINATION lib/udev/rules.d COMPONENT program)
  install(FILES ${packaging_dir}/70-marvik-hid-tester-all-devices.rules
          DESTINATION ${CMAKE_INSTALL_DATADIR}/marvik-hid-tester/udev COMPONENT program)
  install(FILES ${packaging_dir}/marvik-hid-tester.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
          COMPONENT program)
  install(FILES ${packaging_dir}/marvik-hid-tester.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT program)
  # The manual page and Debian's changelogs go compressed, as man and Debian's tools expect them;
  # gzip -n keeps the file's name and time out, so a rebuild gives the same bytes.
  set(gz_dir ${CMAKE_BINARY_DIR}/packaging)
  string(TIMESTAMP changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
  set(gz_files ${gz_dir}/marvik-hid-tester.1.gz)
  foreach(package marvik-hid-tester libmarvik-hid-dev)
    set(changelog_package ${package})
    configure_file(${packaging_dir}/debian/changelog.in ${gz_dir}/${package}/changelog @ONLY)
    list(APPEND gz_files ${gz_dir}/${package}/changelog.gz)
    add_custom_command(OUTPUT ${gz_dir}/${package}/changelog.gz
                       COMMAND gzip -9nkf ${gz_dir}/${package}/changelog
                       DEPENDS ${gz_dir}/${package}/changelog VERBATIM)
  endforeach()
  add_custom_command(OUTPUT ${gz_dir}/marvik-hid-tester.1.gz
                     COMMAND gzip -9nc ${packaging_dir}/marvik-hid-tester.1 > ${gz_dir}/marvik-hid-tester.1.gz
                     DEPENDS ${packaging_dir}/marvik-hid-tester.1)
  add_custom_target(marvik_compressed_docs ALL DEPENDS ${gz_files})
  install(FILES ${gz_dir}/marvik-hid-tester.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT program)
  # The copyright file holds the program's licence and that of the HID Usage Tables built into it
  # (data/hut/README.md).
  install(FILES ${packaging_dir}/debian/copyright ${MARVIK_SOURCE_ROOT}/CHANGELOG.md
                ${gz_dir}/marvik-hid-tester/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/marvik-hid-tester COMPONENT program)
  install(FILES ${packaging_dir}/debian/copyright ${MARVIK_SOURCE_ROOT}/CHANGELOG.md
                ${gz_dir}/libmarvik-hid-dev/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/libmarvik-hid-dev COMPONENT development)
endif()

set(CPACK_PACKAGE_NAME marvik-hid-tester)
set(CPACK_PACKAGE_VENDOR "Marvik Labs")
set(CPACK_PACKAGE_CONTACT ${package_contact})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "USB HID device tester: list, decode, read, send, record and replay")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${MARVIK_SOURCE_ROOT}/LICENSE)
set(CPACK_STRIP_FILES ON)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_COMPONENTS_ALL program)
  set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
  # Unpacked, the files are in one folder named as the package.
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(CPACK_ARCHIVE_PROGRAM_FILE_NAME marvik-hid-tester-${PROJECT_VERSION}-win32)
  else()
    set(CPACK_ARCHIVE_PROGRAM_FILE_NAME marvik-hid-tester-${PROJECT_VERSION}-win64)
  endif()
  include(CPack)
  return()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_COMPONENTS_ALL program development)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

set(CPACK_DEBIAN_PROGRAM_PACKAGE_NAME marvik-hid-tester)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_SECTION utils)
# The names of vendors, products and usages come from the USB ID database.
set(CPACK_DEBIAN_PROGRAM_PACKAGE_RECOMMENDS usb.ids)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_CONTROL_EXTRA ${packaging_dir}/debian/postinst ${packaging_dir}/debian/postrm)
# Debian's description lines: at most 80 columns with the leading space the control file adds.
set(CPACK_DEBIAN_PROGRAM_DESCRIPTION
    "The Marvik HID Tester lists every HID interface, decodes report descriptors\nand reports with the HID parser services, sends feature and output reports,\nand records and replays devices in the Linux HID tools' format. A udev rule\ngives the user at the seat access to the hidraw nodes of devices that are not\ninput devices (keyboards, mice and the like are left out; an opt-in rule for\nevery node is in /usr/share/marvik-hid-tester/udev).")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libmarvik-hid-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
    "The HID device controller of the Marvik HID Tester as a static C++20 library:\nhot-plug tracking, check-out and check-in of devices, a read thread per device\nwith delivery on the main thread, the HID report, feature and usage operations\non the kernel's hidraw nodes, and a simulated HID bus for a program's own\ntests. With its headers, a CMake package (find_package(MarvikHid CONFIG),\nMarvikHid::MarvikHid) and a pkg-config file (marvik-hid).")
include(CPack)
