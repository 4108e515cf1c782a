# The Debian package of the editor: cpack -G DEB in a build folder. It holds
# what cmake --install puts under a prefix for the component "talvoric" -
# both programs, their data and examples, the desktop entry, the file type,
# the metainfo, the icons, the manual pages, the copyright file and the
# changelog - under /usr; the generator library for exported code is left
# out. Depends is worked out by dpkg-shlibdeps from the libraries the
# programs really link (Allegro 4, libpng, ...). The version, the address
# and the maintainer are the release's (cmake/release.cmake).
include(GNUInstallDirs)

set(CPACK_PACKAGE_NAME talvoric)
set(CPACK_PACKAGE_VENDOR "Talvoric")
set(CPACK_PACKAGE_VERSION ${TALVORIC_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "editor for two-dimensional colour gradients")
set(CPACK_PACKAGE_DESCRIPTION
    "Talvoric edits colour gradients made of attractors - points, ellipses, bars,\n"
    "rings and polynomial bands - in an Allegro 4 window, saves them as .mivo\n"
    "projects and exports pictures and generator code. talvoric-render renders\n"
    "projects into BMP, PCX, TGA or PNG pictures without a display.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGE_CONTACT "${TALVORIC_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The programs go in without their symbol tables (the build keeps them),
# and without the compiler's name and the notes that strip leaves in, as
# Debian strips its packages' programs. The same for cmake --install --strip.
set(CPACK_STRIP_FILES ON)
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    foreach(program talvoric talvoric-render)
      execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                              \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/\${program}\"
                      RESULT_VARIABLE stripped)
      if(NOT stripped EQUAL 0)
        message(FATAL_ERROR \"cannot strip \${program}\")
      endif()
    endforeach()
  endif()
" COMPONENT talvoric)

set(CPACK_COMPONENTS_ALL talvoric)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)

set(CPACK_DEBIAN_PACKAGE_NAME talvoric)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${TALVORIC_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TALVORIC_MAINTAINER}")
# The control files with the modes dpkg gives them (0644, scripts 0755).
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

include(CPack)
