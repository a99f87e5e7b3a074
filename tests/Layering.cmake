# Fails when a source file reaches across the layers: platform/ must not include gm/, game/, app/ or
# tools/; gm/ must not include game/, app/ or tools/; game/ must not include app/ or tools/; game/flow
# sits under game/play and game/ui and includes neither; game/common is included by all three.
#   cmake -DSOURCE_DIR=... -P tests/Layering.cmake
set(rules
  "platform|gm/|game/|app/|tools/"
  "gm|game/|app/|tools/"
  "game|app/|tools/"
  "game/flow|game/play/|game/ui/|game/debug/"
  "game/common|game/flow/|game/play/|game/ui/|game/debug/")
set(failures "")
foreach(rule ${rules})
  string(REPLACE "|" ";" parts "${rule}")
  list(POP_FRONT parts folder)
  file(GLOB_RECURSE files ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.cpp)
  foreach(file ${files})
    file(STRINGS ${file} includes REGEX "^#include \"")
    foreach(line ${includes})
      foreach(forbidden ${parts})
        if(line MATCHES "^#include \"${forbidden}")
          file(RELATIVE_PATH shown ${SOURCE_DIR} ${file})
          string(APPEND failures "  ${shown}: ${line}\n")
        endif()
      endforeach()
    endforeach()
  endforeach()
endforeach()
if(failures)
  message(FATAL_ERROR "includes that cross the layers:\n${failures}")
endif()
