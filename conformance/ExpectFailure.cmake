# Runs PROGRAM (under EMULATOR, when set) with ARGS and passes only when it
# exits non-zero (exactly STATUS, when given) and its output holds
# EXPECTED: when EXPECTED is rule names separated by commas, the rules with
# a failure line ("FAIL <rule>:") are exactly those, and those of
# EXPECTED_UNLESS_NOTED besides, each unless the output holds its note line
# ("note <rule>:": the run found nothing of it to check, as when no freed
# address comes back); else the text itself.
#   cmake -DPROGRAM=... [-DEMULATOR=...] [-DARGS=a;b] [-DSTATUS=n] -DEXPECTED=...
#         [-DEXPECTED_UNLESS_NOTED=...] -P ExpectFailure.cmake
cmake_minimum_required(VERSION 3.25)  # a script has no project's policies: if(IN_LIST) needs them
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
if(NOT EXPECTED MATCHES "^[a-z0-9-]+(,[a-z0-9-]+)*$")
    string(FIND "${output}" "${EXPECTED}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "exited ${status} without \"${EXPECTED}\" in its output")
    endif()
    message("exited ${status} with \"${EXPECTED}\", as it must")
    return()
endif()
set(expected_list "${EXPECTED}")
string(REPLACE "," ";" unless_noted "${EXPECTED_UNLESS_NOTED}")
foreach(rule IN LISTS unless_noted)
    string(FIND "\n${output}" "\nnote ${rule}:" noted)
    if(noted EQUAL -1)
        string(APPEND expected_list ",${rule}")
    else()
        message("${rule} found nothing to check: its failure is not expected")
    endif()
endforeach()
string(REPLACE "," ";" expected_rules "${expected_list}")
# The rules of the failure lines, each once: a line begins with "FAIL ".
string(REGEX MATCHALL "\nFAIL [a-z0-9-]+:" fail_lines "\n${output}")
set(failed_rules "")
foreach(line IN LISTS fail_lines)
    string(REGEX REPLACE "^\nFAIL ([a-z0-9-]+):$" "\\1" rule "${line}")
    list(APPEND failed_rules "${rule}")
endforeach()
list(REMOVE_DUPLICATES failed_rules)
foreach(rule IN LISTS expected_rules)
    if(NOT rule IN_LIST failed_rules)
        message(FATAL_ERROR "exited ${status} without \"FAIL ${rule}:\" in its output")
    endif()
    message("exited ${status} with \"FAIL ${rule}:\", as it must")
endforeach()
foreach(rule IN LISTS failed_rules)
    if(NOT rule IN_LIST expected_rules)
        message(FATAL_ERROR "\"FAIL ${rule}:\" is in its output, but ${rule} is not among "
                            "${expected_list}: a rule the setting breaks is left out of its list")
    endif()
endforeach()
