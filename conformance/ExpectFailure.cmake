# Runs PROGRAM (under EMULATOR, when set) with ARGS and passes only when it
# exits non-zero (exactly STATUS, when given) and its output holds
# EXPECTED: each rule's failure line ("FAIL <rule>:") when EXPECTED is rule
# names separated by commas, else the text itself.
#   cmake -DPROGRAM=... [-DEMULATOR=...] [-DARGS=a;b] [-DSTATUS=n] -DEXPECTED=... -P ExpectFailure.cmake
if(NOT PROGRAM OR NOT EXPECTED)
    message(FATAL_ERROR "ExpectFailure.cmake needs PROGRAM and EXPECTED")
endif()
execute_process(COMMAND ${EMULATOR} ${PROGRAM} ${ARGS}
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
message("${output}")
if(status STREQUAL "0")
    message(FATAL_ERROR "exited 0: the broken setting went unnoticed")
endif()
if(DEFINED STATUS AND NOT status STREQUAL "${STATUS}")
    message(FATAL_ERROR "exited ${status}, not ${STATUS}")
endif()
if(EXPECTED MATCHES "^[a-z0-9-]+(,[a-z0-9-]+)*$")
    string(REPLACE "," ";" rules "${EXPECTED}")
    set(wanted_lines "")
    foreach(rule IN LISTS rules)
        list(APPEND wanted_lines "FAIL ${rule}:")
    endforeach()
else()
    set(wanted_lines "${EXPECTED}")
endif()
foreach(wanted IN LISTS wanted_lines)
    string(FIND "${output}" "${wanted}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "exited ${status} without \"${wanted}\" in its output")
    endif()
    message("exited ${status} with \"${wanted}\", as it must")
endforeach()
