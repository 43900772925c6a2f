# Writes the completion SOURCE to OUTPUT for the service tool called NAME:
# registered for that command, and running it for the names to offer.
file(READ ${SOURCE} text)
foreach(line "command service list" "complete -F _tarsel_service service")
  string(FIND "${text}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${SOURCE}: no '${line}' to rename")
  endif()
endforeach()
string(REPLACE "command service list" "command ${NAME} list" text "${text}")
string(REPLACE "complete -F _tarsel_service service" "complete -F _tarsel_service ${NAME}"
  text "${text}")
file(WRITE ${OUTPUT} "${text}")
