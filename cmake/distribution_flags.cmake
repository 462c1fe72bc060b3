# The compiler and linker flags Debian builds its own packages with (optimised, with debug
# information, hardened: stack protector, fortify, relro, now), from dpkg-buildflags. The
# package and the build the tests run use the same flags, so the tests check the program as
# it is shipped and the package build reuses the test build's compiles from ccache.
set(ENV{DEB_BUILD_MAINT_OPTIONS} "hardening=+all")
foreach(kind CFLAGS CPPFLAGS CXXFLAGS LDFLAGS)
  execute_process(COMMAND dpkg-buildflags --get ${kind} OUTPUT_VARIABLE debian_${kind}
                  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
endforeach()
# The path mapping, made for reproducible packages, names the checkout: without it every
# clone and work tree of the sources shares the same compiles.
foreach(kind CFLAGS CXXFLAGS)
  string(REGEX REPLACE "-ffile-prefix-map=[^ ]*" "" debian_${kind} "${debian_${kind}}")
endforeach()
# Line tables only (-g1) for the debug information: backtraces and profiles need no more, the
# package strips it anyway, and the full information took a quarter of every compile. The
# code generated is the same.
foreach(kind CFLAGS CXXFLAGS)
  string(REGEX REPLACE "(^| )-g( |$)" "\\1-g1\\2" debian_${kind} "${debian_${kind}}")
endforeach()
set(CMAKE_C_FLAGS "${CMAKE_C_FLAGS} ${debian_CFLAGS} ${debian_CPPFLAGS}")
set(CMAKE_CXX_FLAGS "${CMAKE_CXX_FLAGS} ${debian_CXXFLAGS} ${debian_CPPFLAGS}")
set(CMAKE_EXE_LINKER_FLAGS "${CMAKE_EXE_LINKER_FLAGS} ${debian_LDFLAGS}")
set(CMAKE_SHARED_LINKER_FLAGS "${CMAKE_SHARED_LINKER_FLAGS} ${debian_LDFLAGS}")
