# Installing and packing groupdeal: the program (installed by the top-level
# CMakeLists.txt), its manual page, and CPack's packages: a Debian package
# on Linux, the Windows download (a zip) in the MinGW-w64 build. Only these
# go into a package: the tests and the GoogleTest they may build have no
# install rules.
include(GNUInstallDirs)

set(GROUPDEAL_MAINTAINER "groupdeal maintainers <groupdeal@example.org>"
    CACHE STRING "Maintainer named in the packages")

# LICENSE is the one place that says who holds the copyright; the Debian
# copyright file and the Windows download take it from there.
set(groupdeal_license "${PROJECT_SOURCE_DIR}/LICENSE")
set(groupdeal_changelog "${PROJECT_SOURCE_DIR}/CHANGELOG.md")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${groupdeal_license}")
file(STRINGS "${groupdeal_license}" groupdeal_copyright REGEX "^Copyright " LIMIT_COUNT 1)
string(REGEX REPLACE "^Copyright (\\([cC]\\) )?" "" groupdeal_copyright "${groupdeal_copyright}")

set(CPACK_PACKAGE_NAME groupdeal)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "the groupdeal authors")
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
# Folders get these permissions, whatever the umask of the build.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# A package is the same bytes whenever it is built from the same commit:
# cpack stamps its files with SOURCE_DATE_EPOCH, and when that is not set
# this file (read by cpack before it packs) takes it from the last commit,
# or from the newest CHANGELOG.md heading when the sources are not a git
# checkout.
find_package(Git QUIET)
configure_file("${CMAKE_CURRENT_LIST_DIR}/cpack-options.cmake.in"
               "${PROJECT_BINARY_DIR}/cpack-options.cmake" @ONLY)
set(CPACK_PROJECT_CONFIG_FILE "${PROJECT_BINARY_DIR}/cpack-options.cmake")

if(WIN32)
  # The Windows download, groupdeal-VERSION-win64.zip: groupdeal.exe with
  # its version resource, README.txt and LICENSE.txt, the text files with
  # CR LF line ends for Notepad.
  enable_language(RC)
  configure_file("${PROJECT_SOURCE_DIR}/packaging/windows/groupdeal.rc.in"
                 "${PROJECT_BINARY_DIR}/windows/groupdeal.rc" @ONLY)
  target_sources(groupdeal PRIVATE "${PROJECT_BINARY_DIR}/windows/groupdeal.rc")
  configure_file("${PROJECT_SOURCE_DIR}/packaging/windows/README.txt"
                 "${PROJECT_BINARY_DIR}/windows/README.txt" @ONLY NEWLINE_STYLE CRLF)
  configure_file("${groupdeal_license}" "${PROJECT_BINARY_DIR}/windows/LICENSE.txt" @ONLY NEWLINE_STYLE CRLF)
  install(FILES "${PROJECT_BINARY_DIR}/windows/README.txt" "${PROJECT_BINARY_DIR}/windows/LICENSE.txt"
          DESTINATION .)

  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win64)
  set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_NAME}-${CPACK_PACKAGE_VERSION}-${CPACK_SYSTEM_NAME}")
  include(CPack)
  return()
endif()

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
if(NOT GROUPDEAL_GZIP)
  message(FATAL_ERROR "gzip is needed to compress the manual page and the changelogs")
endif()
add_custom_command(
    OUTPUT "${groupdeal_man_page}.gz"
    COMMAND "${GROUPDEAL_GZIP}" -9 -n -k -f "${groupdeal_man_page}"
    DEPENDS "${groupdeal_man_page}"
    COMMENT "Compressing the manual page"
    VERBATIM)
add_custom_target(groupdeal_man_page ALL DEPENDS "${groupdeal_man_page}.gz")
install(FILES "${groupdeal_man_page}.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")

# A stripped program still carries the compilers' .comment section and a
# .note section, which nothing reads at run time; strip them too, as
# Debian's own packages do.
if(CMAKE_OBJCOPY)
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment --remove-section=.note
                              \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/groupdeal\"
                      COMMAND_ERROR_IS_FATAL ANY)
    endif()")
endif()

# What only the Debian package carries, in /usr/share/doc/groupdeal: the
# copyright file in Debian's machine-readable form, the changelog, and the
# Debian changelog made from it. Component "debian", left out of a plain
# "cmake --install".
set(groupdeal_doc "${PROJECT_BINARY_DIR}/debian")
# The copyright file is the source package's, debian/copyright; it must
# carry LICENSE's copyright line and, as the continuation lines of its
# License field (indented, a blank line written " ."), the licence's text
# after its title and copyright line.
set(groupdeal_copyright_file "${PROJECT_SOURCE_DIR}/debian/copyright")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${groupdeal_copyright_file}")
file(READ "${groupdeal_license}" groupdeal_license_text)
string(REGEX REPLACE "^.*\nCopyright [^\n]*\n\n" "" groupdeal_license_text "${groupdeal_license_text}")
string(REGEX REPLACE "\n+$" "" groupdeal_license_text "${groupdeal_license_text}")
string(REPLACE "\n\n" "\n.\n" groupdeal_license_text "${groupdeal_license_text}")
string(REPLACE "\n" "\n " groupdeal_license_text " ${groupdeal_license_text}")
file(READ "${groupdeal_copyright_file}" groupdeal_copyright_text)
string(FIND "${groupdeal_copyright_text}"
       "\nCopyright: ${groupdeal_copyright}\nLicense: Expat\n${groupdeal_license_text}\n" groupdeal_at)
if(groupdeal_at EQUAL -1)
  message(FATAL_ERROR "debian/copyright does not say what LICENSE says: its Files: * stanza must hold "
                      "'Copyright: ${groupdeal_copyright}' and 'License: Expat' with LICENSE's text after it")
endif()

set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
add_custom_command(
    OUTPUT "${groupdeal_doc}/changelog.gz" "${groupdeal_doc}/changelog.Debian.gz"
    COMMAND "${CMAKE_COMMAND}" -E copy "${groupdeal_changelog}" "${groupdeal_doc}/changelog"
    COMMAND "${CMAKE_COMMAND}" "-DCHANGELOG=${groupdeal_changelog}" "-DOUTPUT=${groupdeal_doc}/changelog.Debian"
            -DPACKAGE=groupdeal "-DREVISION=${CPACK_DEBIAN_PACKAGE_RELEASE}" "-DMAINTAINER=${GROUPDEAL_MAINTAINER}"
            -P "${CMAKE_CURRENT_LIST_DIR}/debian-changelog.cmake"
    COMMAND "${GROUPDEAL_GZIP}" -9 -n -f "${groupdeal_doc}/changelog" "${groupdeal_doc}/changelog.Debian"
    DEPENDS "${groupdeal_changelog}" "${CMAKE_CURRENT_LIST_DIR}/debian-changelog.cmake"
    COMMENT "Making the changelogs of the Debian package from CHANGELOG.md"
    VERBATIM)
add_custom_target(groupdeal_changelogs ALL
                  DEPENDS "${groupdeal_doc}/changelog.gz" "${groupdeal_doc}/changelog.Debian.gz")
install(FILES "${groupdeal_copyright_file}" "${groupdeal_doc}/changelog.gz" "${groupdeal_doc}/changelog.Debian.gz"
        DESTINATION "${CMAKE_INSTALL_DOCDIR}" COMPONENT debian EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
# The program and manual page (CMake's default component) and the
# Debian-only files.
set(CPACK_INSTALL_CMAKE_PROJECTS
    "${PROJECT_BINARY_DIR};${PROJECT_NAME};Unspecified;/"
    "${PROJECT_BINARY_DIR};${PROJECT_NAME};debian;/")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# A cross build packs for its target, named by its toolchain file (e.g.
# cmake/aarch64-linux-gnu.toolchain.cmake: arm64), not for this machine.
# dpkg-shlibdeps finds the target's C library where Debian's cross compiler
# keeps it, /usr/<triple>/lib, and takes the dependency from its shlibs
# file: libc6 of the target's architecture.
if(CMAKE_CROSSCOMPILING AND GROUPDEAL_DEBIAN_ARCH)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE "${GROUPDEAL_DEBIAN_ARCH}")
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "/usr/${GROUPDEAL_CROSS_TRIPLE}/lib")
endif()
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps works out the dependencies from the libraries the
# program links: libc only.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS faketime)

include(CPack)
