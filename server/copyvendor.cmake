# Copies each of FILES that exists into DEST (only when it changed).
file(MAKE_DIRECTORY "${DEST}")
foreach(f IN LISTS FILES)
    if(EXISTS "${f}")
        get_filename_component(name "${f}" NAME)
        file(COPY_FILE "${f}" "${DEST}/${name}" ONLY_IF_DIFFERENT)
    endif()
endforeach()
