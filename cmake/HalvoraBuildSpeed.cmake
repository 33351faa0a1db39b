# How the build stays fast: the compiler cache shared by every clone, moc
# kept to the headers it needs, and a faster linker where the machine has one.
# Precompiled headers were measured and left out: with GCC 12 a 200 MB header
# image costs the library's files as much as it saves. For the tests, an
# image of system headers only (Qt Test, the widgets, QCoro, the JSON
# library, shared by every test through REUSE_FROM) names no path, so clones
# do share it through the cache, but loading its 230 MB took back nearly all
# it saved: about 3 % per test file on a loaded machine, within the noise.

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

# ---- Automatic moc -------------------------------------------------------------
# CMake runs moc with one process per core for each target, whatever the
# build's -j says: on a shared machine that is a burst before any compile
# starts. A HALVORA_JOBS below the core count (read when scripts/build.sh
# configures) bounds it; Debian 12's CMake (3.25) takes any number as one.
cmake_host_system_information(RESULT HALVORA_CORES QUERY NUMBER_OF_PHYSICAL_CORES)
if("$ENV{HALVORA_JOBS}" MATCHES "^[1-9][0-9]*$" AND "$ENV{HALVORA_JOBS}" LESS HALVORA_CORES)
  set(CMAKE_AUTOGEN_PARALLEL $ENV{HALVORA_JOBS})
endif()

# moc follows every #include it can find. CMake hands it the compiler's own
# include folders too, so each call parsed the whole standard library (and
# the JSON library) again: a wrapper leaves those folders out. The code moc
# writes is the same (compared file by file); it costs a third of the time.
# Called at the end of the top CMakeLists, once every target exists.
function(halvora_use_lean_moc)
  if(NOT CMAKE_HOST_UNIX OR NOT TARGET Qt6::moc OR NOT CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES)
    return()
  endif()
  get_target_property(HALVORA_MOC_REAL Qt6::moc IMPORTED_LOCATION)
  if(NOT HALVORA_MOC_REAL)
    return()
  endif()
  list(JOIN CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES ":" HALVORA_MOC_SKIP_INCLUDES)
  set(wrapper ${PROJECT_BINARY_DIR}/halvora-moc.sh)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/halvora-moc.sh.in ${wrapper}
    @ONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  set(dirs ${PROJECT_SOURCE_DIR})
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(automoc ${target} AUTOMOC)
      if(automoc)
        set_target_properties(${target} PROPERTIES AUTOMOC_EXECUTABLE ${wrapper})
      endif()
    endforeach()
  endwhile()
endfunction()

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
