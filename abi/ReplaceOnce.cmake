# replace(FROM TO) for the doctoring scripts: replaces FROM in _text, where it must occur exactly once.
# The including script reads its text into _text and names itself and its
# text in _doctor ("DoctorHeader: CHANGE: the header").
function(replace from to)
    if(NOT ARGC EQUAL 2)
        message(FATAL_ERROR "${_doctor}: replace() takes two strings, not ${ARGC}")
    endif()
    string(FIND "${_text}" "${from}" _first)
    string(FIND "${_text}" "${from}" _last REVERSE)
    if(_first EQUAL -1 OR NOT _first EQUAL _last)
        message(FATAL_ERROR "${_doctor} holds \"${from}\" not once")
    endif()
    string(REPLACE "${from}" "${to}" _text "${_text}")
    set(_text "${_text}" PARENT_SCOPE)
endfunction()
