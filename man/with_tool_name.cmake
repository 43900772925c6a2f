# Writes the scdoc page SOURCE to OUTPUT with the service tool called NAME
# where the page names it as a command: its title and NAME line, its
# emphasised name, its references and the commands of its examples. The
# tool's own messages, which begin "service: ", stay as it prints them.
file(READ ${SOURCE} text)
string(REPLACE "service(1)" "${NAME}(1)" text "${text}")
string(REPLACE "*service*" "*${NAME}*" text "${text}")
string(REPLACE "\n$ service " "\n$ ${NAME} " text "${text}")
string(REGEX REPLACE "\nservice - " "\n${NAME} - " text "${text}")
file(WRITE ${OUTPUT} "${text}")
