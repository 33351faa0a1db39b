# The code that runs while the program starts, side by side.
#
# The system reads a program's code from disk 64 kB at a time around each page
# first touched. The 1,700 functions that run from the start to the idle
# sign-in screen are 0.55 MB of code, but spread over the 9 MB of the Linux
# program they made 4.3 MB of it resident; side by side, 1.4 MB.
# halvora_order_startup_code() links the code sections named in a list (one a
# line, as scripts/startup-functions.sh writes them from a run under
# callgrind) first within the program's .text, in the list's order.
#
# GNU ld 2.40 has no ordering option, so the program is linked with the
# linker's own default script for the same options, with the list put at the
# start of its .text statement (kept in .text rather than a section of its
# own, where debuggers and valgrind look for a program's code). The sources
# must be compiled with -ffunction-sections. A section the program does not
# have is skipped; a function missing from the list stays where it always
# was, so a stale list costs memory and time, never correctness. Where the
# default script cannot be read or has no .text statement of the expected
# form, the program links as before.
function(halvora_order_startup_code target list_file linker_options)
  if(NOT EXISTS ${list_file})
    return()
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${list_file})
  set(probe_dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_startup_order)
  file(MAKE_DIRECTORY ${probe_dir})
  file(WRITE ${probe_dir}/probe.cpp "int main() { return 0; }\n")
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} ${linker_options} -Wl,--verbose probe.cpp -o probe
                  WORKING_DIRECTORY ${probe_dir}
                  RESULT_VARIABLE result OUTPUT_VARIABLE verbose ERROR_QUIET)
  set(rule "==================================================")
  string(FIND "${verbose}" "${rule}\n" first)
  string(FIND "${verbose}" "\n${rule}" last REVERSE)
  if(NOT result EQUAL 0 OR first LESS 0 OR last LESS_EQUAL first)
    message(STATUS "${target}: the linker's default script was not found; start-up code left in place")
    return()
  endif()
  string(LENGTH "${rule}\n" skip)
  math(EXPR begin "${first} + ${skip}")
  math(EXPR length "${last} - ${begin}")
  string(SUBSTRING "${verbose}" ${begin} ${length} script)

  file(STRINGS ${list_file} sections REGEX "^\\.text\\.[A-Za-z0-9_.]+$")
  list(LENGTH sections count)
  list(TRANSFORM sections PREPEND "    *(")
  list(TRANSFORM sections APPEND ")")
  list(JOIN sections "\n" ordered)
  set(anchor "  .text           :\n  {\n")
  string(FIND "${script}" "${anchor}" at)
  if(at LESS 0)
    message(STATUS "${target}: the linker's default script has no .text statement as expected; start-up code left in place")
    return()
  endif()
  string(REPLACE "${anchor}" "${anchor}    /* The start-up code, in the order of ${list_file}. */\n${ordered}\n" script "${script}")
  set(script_file ${CMAKE_CURRENT_BINARY_DIR}/${target}-startup-order.ld)
  # Written only when it changes, so that a configure does not relink.
  set(old "")
  if(EXISTS ${script_file})
    file(READ ${script_file} old)
  endif()
  if(NOT old STREQUAL script)
    file(WRITE ${script_file} "${script}")
  endif()
  target_compile_options(${target} PRIVATE -ffunction-sections)
  target_link_options(${target} PRIVATE LINKER:-T,${script_file})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${script_file})
  message(STATUS "${target}: ${count} start-up code sections placed first")
endfunction()
