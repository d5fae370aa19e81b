# `cpack -G DEB` in a build folder makes lumora_VERSION_ARCH.deb from the install rules.
# Included after every install rule, since CPack takes the components known at this point.
set(CPACK_PACKAGE_NAME "lumora")
set(CPACK_PACKAGE_VENDOR "Lumora developers")
set(CPACK_PACKAGE_CONTACT "Lumora developers <lumora@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Edit where and when your photos were taken")
set(CPACK_PACKAGE_DESCRIPTION
    "Lumora edits the capture location and date of the photos and videos in your folders: "
    "browse them as albums, select any number of them and give them a new place on the map, a "
    "new capture date, or save copies without their location. Edits are written into the "
    "files' own metadata.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "graphics")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What Qt loads as plugins, which dpkg-shlibdeps cannot see: the window's platform and the SVG
# icon engine come with libqt6gui6 and libqt6svg6 (linked, so found); TIFF and WebP pictures and
# this computer's position (GeoClue) need these.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-image-formats-plugins, libqt6positioning6-plugins")
# A Wayland session runs the window natively with it, else through XWayland.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")
# Debian's own choice; the packaging test asks for gzip instead (cpack -D), which is many times
# quicker on the large debug binary.
set(CPACK_DEBIAN_COMPRESSION_TYPE "xz")

set(CPACK_GENERATOR "DEB")
include(CPack)
