# What the portable card's executable part is built from. A build that ships cards (release, package)
# stops at configure when something is missing; a development tree goes on without portable cards.

# tilvaro_portable_need(VARIABLE WHAT PACKAGE): sets TILVARO_PORTABLE_MISSING when VARIABLE names no
# existing file, after failing or saying so.
function(tilvaro_portable_need variable what package)
  if(${variable} AND EXISTS "${${variable}}")
    return()
  endif()
  if(TILVARO_REQUIRE_PORTABLE)
    message(FATAL_ERROR "The portable card needs ${what}, which this build cannot find (${variable}): "
      "install the Debian package ${package} (scripts/setup.sh installs everything the build needs).")
  endif()
  message(STATUS "Portable cards skipped: ${what} not found (install ${package}; scripts/setup.sh installs what they need)")
  set(TILVARO_PORTABLE_MISSING TRUE PARENT_SCOPE)
endfunction()
