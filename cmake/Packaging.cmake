# The Debian package (`cpack -G DEB` in the build folder, or the `package` target): the files of
# `cmake --install` with the prefix /usr. Its Depends line is mostly what dpkg-shlibdeps finds the
# executable linked against, so it follows the libraries the build actually uses. Its files are stripped,
# as Debian's executables are: the build's debug information stays in the build folder.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME gadget)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "hand-held sci-fi gadget toy")
set(CPACK_PACKAGE_DESCRIPTION "A hand-held sci-fi gadget on a phone-sized screen, in three variants: a \
looping tone whose pitch follows the finger, a particle glow at the gadget's tip, moving parts to tap, and \
a shake toggle.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Gadget developers <gadget@example.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the program loads by name at run time, which no linked library's package brings: Mesa's software
# GL driver, which the EGL vendor library opens, and the fonts the compositor asks fontconfig for. The
# libraries' packages follow these.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgl1-mesa-dri, fonts-dejavu-core")
include(CPack)
