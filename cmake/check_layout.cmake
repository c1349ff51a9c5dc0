# The platform's rooms and what each may not include: run by every build
# (the fjlayout target), so an include against the rooms' direction stops
# the build with the file and the line that has it.
#   image     nothing of drive or terminal
#   terminal  nothing of drive or image
#   drive     nothing of terminal
# No source reaches another folder by a relative "../" include.
set(rooms image terminal drive)
set(forbidden_image "platform/drive/" "platform/terminal/")
set(forbidden_terminal "platform/drive/" "platform/image/")
set(forbidden_drive "platform/terminal/")

set(faults "")
foreach(room ${rooms})
  file(GLOB_RECURSE files "${SOURCE_DIR}/src/platform/${room}/*.h" "${SOURCE_DIR}/src/platform/${room}/*.cpp")
  foreach(f ${files})
    file(STRINGS "${f}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line ${includes})
      string(REGEX REPLACE "^[^\"]*\"([^\"]*)\".*$" "\\1" target "${line}")
      foreach(bad ${forbidden_${room}} "../")
        string(FIND "${target}" "${bad}" at)
        if(at EQUAL 0)
          file(RELATIVE_PATH rel "${SOURCE_DIR}" "${f}")
          string(APPEND faults "  ${rel}: #include \"${target}\" (the ${room} room may not include ${bad})\n")
        endif()
      endforeach()
    endforeach()
  endforeach()
endforeach()
if(faults)
  message(FATAL_ERROR "Includes against the platform's direction:\n${faults}")
endif()
