# A Debian package of the program and the control library:
#   cmake --preset release && cmake --build --preset release --target package
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillet)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Quillet developers")
set(CPACK_PACKAGE_CONTACT "The Quillet developers <quillet@quillet.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Shows and cleans the URL cache of your web browsers")
set(CPACK_PACKAGE_DESCRIPTION "Quillet lists the cached web content, cookies and visited addresses \
kept by the Chromium-family browsers and Firefox in your home folder, finds entries by wildcard \
pattern, deletes the ones you choose and saves found entries to a CSV file. It never changes the \
files of a browser that is running.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://quillet.example.org/")
# Dependencies come from the libraries the binaries link; our own two
# libraries are found in the build's output folder.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/bin)
# Qt loads its display plugins at run time, out of sight of the library scan;
# libpsl (found by the scan) reads the system's Public Suffix List from publicsuffix.
# libbrotli1 and libzstd1 (found by the scan too) decode the cached content saved.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, publicsuffix, libbrotli1, libzstd1")
set(CPACK_STRIP_FILES ON)
include(CPack)
