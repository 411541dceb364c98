# The Debian package: `cpack -G DEB` in the build folder packs what
# `cmake --install` installs under /usr, with the dependencies worked out by
# dpkg-shlibdeps from the libraries the programs link.
set(CPACK_PACKAGE_NAME huemark)
set(CPACK_PACKAGE_VENDOR "Zendrik")
set(CPACK_PACKAGE_CONTACT "Huemark developers <huemark@zendrik.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "colour labels for files on the Linux desktop")
set(CPACK_PACKAGE_DESCRIPTION "Huemark gives files and folders colour labels from a menu at the
mouse pointer, kept in extended attributes, and reaches the right-click menus
of Thunar, Nemo, Caja, Nautilus, PCManFM and Dolphin. HuemarkIndexer keeps
a label index on each volume so that labelled files can be searched for.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded with dlopen on first use (GioCalls with GLib, PngCalls, XmlCalls,
# DecorCalls, SqliteCalls, RandrCalls), so dpkg-shlibdeps cannot see them; the libraries
# shlibdeps finds are added to these.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
	"libglib2.0-0 (>= 2.74), libpng16-16 (>= 1.6.2-1), libxml2 (>= 2.9), libdecor-0-0 (>= 0.1.1), libsqlite3-0 (>= 3.40.1), libxrandr2 (>= 2:1.5.0)")
# The cairo plugin draws the title bars where a Wayland compositor draws none;
# GVfs (its GIO module with the metadata daemon) keeps the emblems the file
# managers show.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core, shared-mime-info, libdecor-0-plugin-1-cairo, gvfs")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.zendrik.example/huemark")
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
# Only the programs: the build tree also holds tests, benchmarks and tools.
set(CPACK_DEB_COMPONENT_INSTALL OFF)

# Debian wants a copyright file and a compressed changelog in the
# package's documentation folder.
set(doc_out ${CMAKE_BINARY_DIR}/doc)
file(MAKE_DIRECTORY ${doc_out})
add_custom_command(OUTPUT ${doc_out}/changelog.gz
	COMMAND ${HUEMARK_GZIP} -9 -n -c ${CMAKE_SOURCE_DIR}/data/debian/changelog > ${doc_out}/changelog.gz
	DEPENDS ${CMAKE_SOURCE_DIR}/data/debian/changelog)
add_custom_target(huemark_changelog ALL DEPENDS ${doc_out}/changelog.gz)
install(FILES ${CMAKE_SOURCE_DIR}/data/debian/copyright ${doc_out}/changelog.gz
	DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/huemark)

include(CPack)
