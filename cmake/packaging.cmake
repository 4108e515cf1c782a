# The Debian package of the editor: cpack -G DEB in a build folder. It holds
# what cmake --install puts under a prefix for the component "talvoric" -
# both programs, their data, the desktop entry, the file type, the icons and
# the manual pages - under /usr; the generator library for exported code is
# left out. Depends is worked out by dpkg-shlibdeps from the libraries the
# programs really link (Allegro 4, libpng, ...).
set(CPACK_PACKAGE_NAME talvoric)
set(CPACK_PACKAGE_VENDOR "Talvoric")
set(CPACK_PACKAGE_VERSION "0~beta2")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "editor for two-dimensional colour gradients")
set(CPACK_PACKAGE_DESCRIPTION
    "Talvoric edits colour gradients made of attractors - points, ellipses, bars,\n"
    "rings and polynomial bands - in an Allegro 4 window, saves them as .mivo\n"
    "projects and exports pictures and generator code. talvoric-render renders\n"
    "projects into BMP, PCX, TGA or PNG pictures without a display.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGE_CONTACT "Talvoric <talvoric@example.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

set(CPACK_COMPONENTS_ALL talvoric)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)

set(CPACK_DEBIAN_PACKAGE_NAME talvoric)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://talvoric.example.org")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

include(CPack)
