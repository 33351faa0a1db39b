# How the build stays fast: the compiler cache shared by every clone, moc
# kept to the headers it needs, a faster linker where the machine has one, and
# the library and the stand-in compiled in batches of sources.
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

# ---- Unity build -----------------------------------------------------------------
# Most of a source file's compile goes to the Qt, QCoro and JSON headers it
# includes and to the inline code they bring: compiled in batches, a batch
# pays for them once. A batch is one generated file that includes its
# sources by their path below the target's source folder (an include folder
# of the target), so a clone in another folder generates the same text and
# the compiler cache still matches it.
#
# Sources in one batch share one translation unit, so names a file keeps to
# itself (an unnamed namespace, `static`) meet the next file's. Two files that
# define the same such name never share a batch: each file's top-level
# definitions (functions, types and constants at the start of a line, logging
# categories) are read when CMake configures. A file that defines
# macros, opens a namespace with `using namespace`, includes Windows headers
# or has compile settings of its own is compiled alone. Batches are formed
# when CMake configures: a clean build always scans afresh, while an edit to
# an existing file is only scanned at the next configure.
option(HALVORA_UNITY_BUILD "Compile the library and the stand-in back-end in batches of sources" ON)
set(HALVORA_UNITY_BATCH_SIZE 8 CACHE STRING "Sources per batch of the unity build")

# The names a source defines at the top level, in <out_keys>; <out_alone> is
# true when the file must be compiled by itself.
function(_halvora_unity_scan src out_keys out_alone)
  set(alone FALSE)
  foreach(prop COMPILE_DEFINITIONS COMPILE_OPTIONS COMPILE_FLAGS INCLUDE_DIRECTORIES
               SKIP_UNITY_BUILD_INCLUSION HEADER_FILE_ONLY GENERATED)
    get_source_file_property(value ${src} ${prop})
    if(value)
      set(alone TRUE)
    endif()
  endforeach()
  set(keys "")
  if(NOT alone)
    file(STRINGS ${src} lines REGEX
      "^([A-Za-z_]|#[ \t]*define|#[ \t]*include[ \t]*<([Ww]indows|winrt|wrl|mmdeviceapi|audioclient|objbase|combaseapi|shlobj|dwmapi|roapi|avrt|propsys)|[ \t]*(static[ \t]+)?Q_LOGGING_CATEGORY)")
    foreach(line IN LISTS lines)
      if(line MATCHES "^#|^using[ \t]+namespace")
        set(alone TRUE)
        break()
      elseif(line MATCHES "^[ \t]*(static[ \t]+)?Q_LOGGING_CATEGORY\\(([A-Za-z_0-9]+)")
        list(APPEND keys ${CMAKE_MATCH_2})
      elseif(line MATCHES "^(namespace|return|extern)[^A-Za-z_0-9]")
      elseif(line MATCHES "^(template[ \t]*<[^>]*>[ \t]*)?(class|struct|union|enum)[ \t]+((class|struct)[ \t]+)?([A-Za-z_][A-Za-z_0-9]*)")
        list(APPEND keys ${CMAKE_MATCH_5})
      elseif(line MATCHES "^using[ \t]+")
        # An alias may be declared again for the same type; for another type
        # the compiler refuses it.
      else()
        # A variable (the name before "=", "{" or "[") and a function (the
        # unqualified name before the first "("); either may be absent.
        if(line MATCHES "^([^(]*[^A-Za-z_0-9:(])?([A-Za-z_][A-Za-z_0-9]*)[ \t]*(=|{|\\[)")
          list(APPEND keys ${CMAKE_MATCH_2})
        endif()
        if(line MATCHES "^([^(]*[^A-Za-z_0-9:(])?([A-Za-z_][A-Za-z_0-9]*)[ \t]*\\(")
          list(APPEND keys ${CMAKE_MATCH_2})
        endif()
      endif()
    endforeach()
    # Macros and keywords name nothing of the file's own.
    list(FILTER keys EXCLUDE REGEX "^([A-Z][A-Z0-9_]*|if|for|while|switch|return|sizeof|decltype|alignas|static_assert|operator|const|constexpr|static|inline)$")
    list(REMOVE_DUPLICATES keys)
  endif()
  set(${out_keys} "${keys}" PARENT_SCOPE)
  set(${out_alone} ${alone} PARENT_SCOPE)
endfunction()

# Compiles <target>'s sources in batches (see above). Call it once the
# target's sources and their own properties are set.
function(halvora_unity_build target)
  if(NOT HALVORA_UNITY_BUILD)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(base ${target} SOURCE_DIR)
  set(unity_dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_unity)
  set(batches 0)
  set(open "")
  foreach(src IN LISTS sources)
    if(NOT src MATCHES "\\.cpp$")
      continue()
    endif()
    if(NOT IS_ABSOLUTE ${src})
      set(src ${base}/${src})
    endif()
    file(RELATIVE_PATH rel ${base} ${src})
    if(rel MATCHES "^\\.\\./")
      continue()
    endif()
    _halvora_unity_scan(${src} keys alone)
    if(alone)
      continue()
    endif()
    # The first open batch with room and none of the file's names; else a new
    # one. Eight stay open, so a clash moves a file to a neighbour batch of
    # the same folders rather than leaving it alone.
    set(chosen "")
    foreach(b IN LISTS open)
      set(clash FALSE)
      foreach(key IN LISTS keys)
        if(key IN_LIST _batch_${b}_keys)
          set(clash TRUE)
          break()
        endif()
      endforeach()
      if(NOT clash)
        set(chosen ${b})
        break()
      endif()
    endforeach()
    if(chosen STREQUAL "")
      set(chosen ${batches})
      math(EXPR batches "${batches} + 1")
      list(APPEND open ${chosen})
      list(LENGTH open open_count)
      if(open_count GREATER 8)
        list(POP_FRONT open)
      endif()
      set(_batch_${chosen}_keys "")
      set(_batch_${chosen}_files "")
      set(_batch_${chosen}_sources "")
    endif()
    list(APPEND _batch_${chosen}_keys ${keys})
    list(APPEND _batch_${chosen}_files ${rel})
    list(APPEND _batch_${chosen}_sources ${src})
    list(LENGTH _batch_${chosen}_files count)
    if(count GREATER_EQUAL HALVORA_UNITY_BATCH_SIZE)
      list(REMOVE_ITEM open ${chosen})
    endif()
  endforeach()

  set(unity_sources "")
  set(index 0)
  while(index LESS batches)
    list(LENGTH _batch_${index}_files count)
    if(count GREATER 1)
      set(text "// Generated by CMake: one batch of the ${target} target's sources.\n")
      foreach(rel IN LISTS _batch_${index}_files)
        string(APPEND text "#include \"${rel}\"\n")
      endforeach()
      string(LENGTH "000${index}" digits)
      math(EXPR first "${digits} - 3")
      string(SUBSTRING "000${index}" ${first} 3 number)
      set(file ${unity_dir}/${target}_${number}.cpp)
      # Written only when its text changes, so a new configure rebuilds nothing.
      set(old "")
      if(EXISTS ${file})
        file(READ ${file} old)
      endif()
      if(NOT old STREQUAL text)
        file(WRITE ${file} "${text}")
      endif()
      set_source_files_properties(${_batch_${index}_sources} PROPERTIES HEADER_FILE_ONLY ON)
      list(APPEND unity_sources ${file})
    endif()
    math(EXPR index "${index} + 1")
  endwhile()
  target_sources(${target} PRIVATE ${unity_sources})
  # GCC takes an included source for a header and warns that its types use the
  # file's unnamed namespace; in a batch that is the intent.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set_source_files_properties(${unity_sources} PROPERTIES COMPILE_OPTIONS -Wno-subobject-linkage)
  endif()
  list(LENGTH unity_sources count)
  message(STATUS "Unity build of ${target}: ${count} batches")
endfunction()
