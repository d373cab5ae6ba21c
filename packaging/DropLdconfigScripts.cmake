# SPDX-License-Identifier: GPL-3.0-or-later
# Run by CPack after it made the package (CPACK_POST_BUILD_SCRIPTS).
# The Debian generator gives every package with shared objects under /usr/lib
# a postinst and a postrm that only run ldconfig. Vorlix's libraries are its
# own, in /usr/lib/vorlix, where the program and the engine find them beside
# themselves; the linker cache has no business with them. So the package is
# rebuilt without those two scripts, and only when they are exactly that.
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  if(NOT deb MATCHES "\\.deb$")
    continue()
  endif()
  set(tree "${deb}.tree")
  file(REMOVE_RECURSE "${tree}")
  execute_process(COMMAND dpkg-deb -R "${deb}" "${tree}" COMMAND_ERROR_IS_FATAL ANY)
  foreach(script postinst:configure postrm:remove)
    string(REPLACE ":" ";" script "${script}")
    list(GET script 0 name)
    list(GET script 1 action)
    set(path "${tree}/DEBIAN/${name}")
    if(EXISTS "${path}")
      file(READ "${path}" text)
      if(NOT text STREQUAL "#!/bin/sh\n\nset -e\n\nif [ \"$1\" = \"${action}\" ]; then\n\tldconfig\nfi\n")
        message(FATAL_ERROR "${name} of ${deb} does more than ldconfig:\n${text}")
      endif()
      file(REMOVE "${path}")
    endif()
  endforeach()
  execute_process(COMMAND dpkg-deb --root-owner-group -Zxz -b "${tree}" "${deb}"
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE "${tree}")
endforeach()
