# SPDX-License-Identifier: GPL-3.0-or-later
# Runs wayland-scanner: cmake -DSCANNER=... -DMODE=client-header|private-code|server-header -DIN=x.xml -DOUT=...
# -P WaylandScanner.cmake. KDE's window-management protocol lists a few messages out of version order, as
# KDE publishes it (the order of messages is the wire protocol, so it stays); the scanner's note about that
# is left out of the build's output. Anything else it says is shown, and a failure fails the build.
execute_process(COMMAND "${SCANNER}" "${MODE}" "${IN}" "${OUT}" RESULT_VARIABLE result ERROR_VARIABLE errors)
string(REGEX REPLACE "[^\n]*plasma-window-management\\.xml:[0-9]+: warning: since version not increasing\n\n?" ""
       errors "${errors}")
if(NOT errors STREQUAL "")
    message(NOTICE "${errors}")
endif()
if(NOT result EQUAL 0)
    message(FATAL_ERROR "wayland-scanner ${MODE} ${IN} failed")
endif()
