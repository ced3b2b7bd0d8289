# Debian's hardening for the optimised builds (the release presets and the package): the flags
# dpkg-buildflags gives with every hardening feature on (fortified functions, stack protector,
# read-only relocations bound at load time), so that the package is built as Debian builds its
# own. Only the hardening flags are taken: the build type keeps its optimisation and debug
# settings, and the file-prefix map (which names this checkout) is left out.
# Without dpkg-buildflags (a system other than Debian's), the same features are asked for by
# name.

# A sanitizer build is left out whatever its build type (the fuzzing build is optimised): the
# sanitizers replace the fortified functions' checks with their own, and the two do not mix.

option(PEDIDOS_HARDENING "Build the optimised builds with Debian's hardening flags" ON)
set(_hardened_types Release RelWithDebInfo MinSizeRel)
if(NOT PEDIDOS_HARDENING OR NOT CMAKE_BUILD_TYPE IN_LIST _hardened_types)
  return()
endif()
string(TOUPPER "${CMAKE_BUILD_TYPE}" _type)
if("${CMAKE_C_FLAGS} ${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${_type}}" MATCHES "-fsanitize=")
  message(STATUS "Hardening: none (a sanitizer build)")
  return()
endif()

find_program(PEDIDOS_DPKG_BUILDFLAGS dpkg-buildflags)
set(_compile)
set(_link)
if(PEDIDOS_DPKG_BUILDFLAGS)
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
        ${PEDIDOS_DPKG_BUILDFLAGS} --get ${kind}
      OUTPUT_VARIABLE _flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE _status)
    if(NOT _status EQUAL 0)
      message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed (${_status})")
    endif()
    separate_arguments(_flags UNIX_COMMAND "${_flags}")
    foreach(flag ${_flags})
      if(kind STREQUAL "LDFLAGS")
        list(APPEND _link ${flag})
      elseif(flag MATCHES "^-(D_FORTIFY_SOURCE|fstack-|fcf-protection|Wformat|Werror=format|Wdate-time)")
        list(APPEND _compile ${flag})
      endif()
    endforeach()
  endforeach()
else()
  set(_compile -D_FORTIFY_SOURCE=2 -fstack-protector-strong -Wformat -Werror=format-security)
  set(_link -Wl,-z,relro -Wl,-z,now)
endif()
list(REMOVE_DUPLICATES _compile)
message(STATUS "Hardening: ${_compile} ${_link}")
add_compile_options(${_compile})
add_link_options(${_link})

# What the package's stripping removes besides the symbols, as Debian's own packages are stripped:
# the compiler's identification (.comment) and the .note section. CPack strips with CMAKE_STRIP,
# which becomes this wrapper around the strip program found.
if(CMAKE_STRIP AND NOT CMAKE_STRIP MATCHES "pedidos-strip$")
  set(PEDIDOS_REAL_STRIP "${CMAKE_STRIP}" CACHE FILEPATH "The strip program the wrapper runs")
endif()
if(PEDIDOS_REAL_STRIP)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/pedidos-strip.in ${CMAKE_BINARY_DIR}/pedidos-strip
    @ONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
    WORLD_READ WORLD_EXECUTE)
  set(CMAKE_STRIP "${CMAKE_BINARY_DIR}/pedidos-strip" CACHE FILEPATH "" FORCE)
endif()
