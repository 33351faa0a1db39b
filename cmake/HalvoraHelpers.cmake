# Common settings for every test executable: headless Qt, pinned zone, bounded run time.
# An instrumented build (scripts/sanitize.sh) runs several times slower and raises the bound.
set(HALVORA_TEST_TIMEOUT 120 CACHE STRING "Seconds each test program may run")
function(halvora_test_properties test_name)
  set_tests_properties(${test_name} PROPERTIES
    TIMEOUT ${HALVORA_TEST_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;HALVORA_NO_ANIMATIONS=1;TZ=America/Montevideo;QT_LOGGING_RULES=qt.qpa.*=false;LC_ALL=C.UTF-8")
endfunction()
