# Run by `cmake --install` (and cpack): the `gadget` command and the desktop entry. Both name where the
# program is installed, and the prefix is chosen at install time (`--prefix`, cpack's /usr), so they are
# written here, for this install, straight into it (DESTDIR honoured) and into its manifest (which, as
# cmake's own entries, names them without the DESTDIR); nothing goes into the build folder.
# Set before: GADGET_BINDIR, GADGET_BUNDLE_INSTALL_DIR, GADGET_APPLICATIONS_DIR (each relative to the
# prefix or absolute), GADGET_APP_ID, GADGET_ENTRY_TEMPLATE.

foreach(name BINDIR BUNDLE_INSTALL_DIR APPLICATIONS_DIR)
    if(IS_ABSOLUTE "${GADGET_${name}}")
        set(full_${name} "${GADGET_${name}}")
    else()
        set(full_${name} "${CMAKE_INSTALL_PREFIX}/${GADGET_${name}}")
    endif()
endforeach()

# A relative link: the program finds its bundle through /proc/self/exe, which the kernel resolves to the
# executable itself, so the command works from any working directory, and a moved install still holds.
file(RELATIVE_PATH target "${full_BINDIR}" "${full_BUNDLE_INSTALL_DIR}/Gadget")
set(link "$ENV{DESTDIR}${full_BINDIR}/gadget")
message(STATUS "Installing: ${link} -> ${target}")
file(MAKE_DIRECTORY "$ENV{DESTDIR}${full_BINDIR}")
file(REMOVE "${link}")
file(CREATE_LINK "${target}" "${link}" SYMBOLIC)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${full_BINDIR}/gadget")

# Exec names the command by its full path, so that the entry starts it where bin/ is not on PATH. A path
# with characters the entry's Exec key reserves is quoted, and escaped twice (once for the quoting, once
# for the key's string value).
set(GADGET_EXEC "${full_BINDIR}/gadget")
if(NOT GADGET_EXEC MATCHES "^[A-Za-z0-9/._+-]+$")
    string(REPLACE "\\" "\\\\\\\\" GADGET_EXEC "${GADGET_EXEC}")
    string(REGEX REPLACE "([\"`$])" "\\\\\\\\\\1" GADGET_EXEC "${GADGET_EXEC}")
    string(REPLACE "%" "%%" GADGET_EXEC "${GADGET_EXEC}")
    set(GADGET_EXEC "\"${GADGET_EXEC}\"")
endif()
set(entry "$ENV{DESTDIR}${full_APPLICATIONS_DIR}/${GADGET_APP_ID}.desktop")
message(STATUS "Installing: ${entry}")
configure_file("${GADGET_ENTRY_TEMPLATE}" "${entry}" @ONLY)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${full_APPLICATIONS_DIR}/${GADGET_APP_ID}.desktop")
