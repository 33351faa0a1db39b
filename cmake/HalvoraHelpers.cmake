# Common settings for every test executable: headless Qt, pinned zone, bounded run time.
function(halvora_test_properties test_name)
  set_tests_properties(${test_name} PROPERTIES
    TIMEOUT 120
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;HALVORA_NO_ANIMATIONS=1;TZ=America/Montevideo;QT_LOGGING_RULES=qt.qpa.*=false;LC_ALL=C.UTF-8")
endfunction()
