# The installed game: the files cmake --install stages, validated and played from a home
# directory (tests/package).  The Debian package's own test needs root and dpkg: make
# package-test, run by .ci/run.
add_test(NAME install.staged
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/package/install-test.sh ${CMAKE_CURRENT_BINARY_DIR}
          ${CMAKE_INSTALL_PREFIX} ${PROJECT_VERSION})
set_tests_properties(install.staged PROPERTIES TIMEOUT 300 RESOURCE_LOCK install_manifest)
