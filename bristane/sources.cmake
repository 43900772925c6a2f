# The module's sources, shared by the library and the tests that compile the
# module in (with ThreadSanitizer, for one).
set(BRISTANE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/boost_pulse.cpp
  ${CMAKE_CURRENT_LIST_DIR}/error_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/governor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/governor_name.cpp
  ${CMAKE_CURRENT_LIST_DIR}/module.cpp
  ${CMAKE_CURRENT_LIST_DIR}/open_file.cpp
)
