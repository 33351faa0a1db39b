# How the build stays fast: the compiler cache shared by every clone and a
# faster linker where the machine has one. Precompiled headers were measured
# and left out: with GCC 12 a 200 MB header image costs the library's files
# as much as it saves, and its absolute paths would keep other clones from
# sharing the cache.

# ---- Compiler cache -----------------------------------------------------------
# Paths below the checkout are hashed relative to it and the working directory
# is left out, so a fresh clone in another folder (as CI makes) hits the cache
# an earlier build filled. Set on the launcher, so a plain `cmake --build`
# behaves like scripts/build.sh.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_CXX_COMPILER_LAUNCHER
    ${CMAKE_COMMAND} -E env
      CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}
      CCACHE_NOHASHDIR=true
    ${CCACHE_PROGRAM})
endif()

# ---- Linker -----------------------------------------------------------------
# mold, else lld, else the toolchain's own: linking the library and some
# hundred test programs is a good part of a build.
option(HALVORA_FAST_LINKER "Link with mold or lld when one is installed" ON)
if(HALVORA_FAST_LINKER AND NOT MSVC AND NOT CMAKE_CROSSCOMPILING)
  include(CheckLinkerFlag)
  foreach(linker mold lld)
    check_linker_flag(CXX "-fuse-ld=${linker}" HALVORA_HAVE_LINKER_${linker})
    if(HALVORA_HAVE_LINKER_${linker})
      add_link_options("-fuse-ld=${linker}")
      message(STATUS "Linker: ${linker}")
      break()
    endif()
  endforeach()
endif()
