# Installing and packing groupdeal: the program (installed to bin/ by the
# top-level CMakeLists.txt), its manual page, and CPack's Debian package
# (a zip for a Windows build). Only these go into a package: the tests and
# the GoogleTest they may build have no install rules.
include(GNUInstallDirs)

# The manual page is installed with the project's version in its title
# line, so the two never disagree, and compressed as Debian's are.
set(groupdeal_man_source "${PROJECT_SOURCE_DIR}/man/groupdeal.1")
set(groupdeal_man_page "${PROJECT_BINARY_DIR}/man/groupdeal.1")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${groupdeal_man_source}")
file(READ "${groupdeal_man_source}" groupdeal_man_text)
string(REGEX REPLACE "\"groupdeal [^\"]*\"" "\"groupdeal ${PROJECT_VERSION}\""
       groupdeal_man_text "${groupdeal_man_text}")
file(WRITE "${groupdeal_man_page}.new" "${groupdeal_man_text}")
file(COPY_FILE "${groupdeal_man_page}.new" "${groupdeal_man_page}" ONLY_IF_DIFFERENT)

find_program(GROUPDEAL_GZIP gzip)
if(GROUPDEAL_GZIP AND NOT WIN32)
  add_custom_command(
      OUTPUT "${groupdeal_man_page}.gz"
      COMMAND "${GROUPDEAL_GZIP}" -9 -n -k -f "${groupdeal_man_page}"
      DEPENDS "${groupdeal_man_page}"
      COMMENT "Compressing the manual page"
      VERBATIM)
  add_custom_target(groupdeal_man_page ALL DEPENDS "${groupdeal_man_page}.gz")
  install(FILES "${groupdeal_man_page}.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
else()
  install(FILES "${groupdeal_man_page}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
endif()

set(GROUPDEAL_MAINTAINER "groupdeal maintainers <groupdeal@example.org>"
    CACHE STRING "Maintainer named in the packages")

set(CPACK_PACKAGE_NAME groupdeal)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR groupdeal)
set(CPACK_PACKAGE_CONTACT "${GROUPDEAL_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "deal the entries of a roster at random into group files")
set(CPACK_PACKAGE_DESCRIPTION
    "groupdeal reads the roster quelm.txt in the current directory, shuffles\n"
    "its entries with a generator seeded from the clock in whole seconds, and\n"
    "deals them into the group files A.txt to P.txt beside it, with CR LF\n"
    "line ends. The same roster dealt in the same second gives the same files,\n"
    "byte for byte, so a deal can be repeated with faketime.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_STRIP_FILES ON)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # dpkg-shlibdeps works out the dependencies from the libraries the
  # program links: libc only.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  set(CPACK_DEBIAN_PACKAGE_SUGGESTS faketime)
endif()

include(CPack)
