# The Debian package and the uninstall of `cmake --install`, both from the install rules of Norlo/.
#
#   cpack -G DEB                      (in the build folder) norlo_<version>_amd64.deb, installed with
#                                     `apt install ./norlo_<version>_amd64.deb`, removed with `apt remove norlo`
#   cmake -P build/uninstall.cmake    removes what `cmake --install build` wrote (or: --target uninstall)

# The manifest's last line ends with a line feed, so that `while read` loops see it: CMake joins the
# entries with line feeds, and an empty last entry adds the final one. This must stay the last install
# rule of the project.
install(CODE "list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\")")

configure_file(${CMAKE_CURRENT_LIST_DIR}/Uninstall.cmake.in ${PROJECT_BINARY_DIR}/uninstall.cmake @ONLY)
add_custom_target(uninstall COMMAND ${CMAKE_COMMAND} -P ${PROJECT_BINARY_DIR}/uninstall.cmake
                  COMMENT "Removing what cmake --install wrote" VERBATIM)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME norlo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Norlo")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "fan control and thermal monitoring")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT) # norlo_<version>_<architecture>.deb
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Norlo developers <maintainers@norlo.app>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The first line of the package's description is the summary above; this is the rest.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Norlo shows a computer's temperature sensors and fan speeds, live and as
history, and drives the fans: left to the system, held at a speed, or steered
by a temperature curve or a preset, with timed boosts and a safety return to
the system's control when the processor gets too hot.

It drives real fans on Macs running Linux whose kernel has an SMC driver
(applesmc, or macsmc_hwmon with fan_control=1); elsewhere it runs on a
simulated machine. A small root helper, shipped in the package and set up
for one user from the application, alone writes fan speeds. The norlo
command and norlo:// links drive the running application.")
# The libraries the executables link, found by dpkg-shlibdeps, and libcrypto, which they load when they
# first need it (NorloSMC/LibCrypto.cpp), so dpkg-shlibdeps cannot see it.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
string(REGEX MATCH "^[0-9]+" _openssl_major "${OPENSSL_VERSION}")
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libssl${_openssl_major}")
# polkit's or sudo's password prompt installs the helper from the application.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-jetbrains-mono, pkexec | sudo")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/debian/postinst
    ${PROJECT_SOURCE_DIR}/packaging/debian/prerm ${PROJECT_SOURCE_DIR}/packaging/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
