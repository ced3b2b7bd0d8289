# The Debian package, made by CPack from the installation (cpack -G DEB in the build folder).
# Its dependencies are read from the programs and libraries by dpkg-shlibdeps, so they are the
# Debian packages of the runtime libraries and nothing else.

set(PEDIDOS_PACKAGE_MAINTAINER "Pedidos developers <pedidos@example.org>" CACHE STRING
  "The Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pedidos)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${PEDIDOS_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "order-entry client with ADO XML order files")
set(CPACK_PACKAGE_DESCRIPTION
  "One window logs an operator in to an order service, fetches the empty
order-header and order-line structures from it, lets the operator type
orders into editable grids, submits them, shows the service's answer, and
saves and loads the orders as XML files in ADO's XML persistence format,
so that they move freely between this client and installations that use
real ADO. A stand-in order service with an SQLite store and a demo company
is included; rsxml inspects, checks and converts the files and imports
orders from CSV or TSV files.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Customer names in CJK scripts and emoji would show as empty boxes without these faces.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk, fonts-noto-color-emoji")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
