# The distribution's hardening flags for the programs a package carries, as dpkg-buildflags gives them
# to every Debian package: stack protector, format checks, fortified C library calls, and full RELRO
# with immediate binding. Optimisation and debugging flags stay the build type's own.
if(NOT TILVARO_DISTRIBUTION_FLAGS)
  return()
endif()
find_program(TILVARO_DPKG_BUILDFLAGS dpkg-buildflags)
if(NOT TILVARO_DPKG_BUILDFLAGS)
  message(FATAL_ERROR "TILVARO_DISTRIBUTION_FLAGS needs dpkg-buildflags: install dpkg-dev")
endif()
set(_flags)
foreach(kind CFLAGS CXXFLAGS CPPFLAGS LDFLAGS)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
      "DEB_CFLAGS_MAINT_STRIP=-g -O2" "DEB_CXXFLAGS_MAINT_STRIP=-g -O2"
      ${TILVARO_DPKG_BUILDFLAGS} --get ${kind}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    OUTPUT_VARIABLE _flags_${kind} OUTPUT_STRIP_TRAILING_WHITESPACE
    COMMAND_ERROR_IS_FATAL ANY)
endforeach()
# Paths of the build folder never reach the programs, so two folders build the same bytes.
set(_prefix_map "-ffile-prefix-map=${PROJECT_BINARY_DIR}=.")
string(APPEND CMAKE_C_FLAGS " ${_flags_CFLAGS} ${_flags_CPPFLAGS} ${_prefix_map}")
string(APPEND CMAKE_CXX_FLAGS " ${_flags_CXXFLAGS} ${_flags_CPPFLAGS} ${_prefix_map}")
foreach(kind EXE SHARED MODULE)
  string(APPEND CMAKE_${kind}_LINKER_FLAGS " ${_flags_LDFLAGS}")
endforeach()
message(STATUS "Distribution flags: ${_flags_CXXFLAGS} ${_flags_CPPFLAGS} ${_flags_LDFLAGS}")
