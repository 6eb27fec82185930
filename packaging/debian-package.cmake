# Run by CPack (CPACK_PRE_BUILD_SCRIPTS) on the files staged for the Debian
# package, before it packs them: what a Debian package holds beyond what make
# install puts in place. The manual page and the changelog are compressed by
# gzip -9n (no name and no time in them, so every build gives the same
# bytes), the copyright file goes beside the README, and a program linked
# statically gets the lintian override that says why it is.
set(usr "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(doc "${usr}/share/doc/${CPACK_PACKAGE_NAME}")
set(packaging "${CPACK_TAVLORIX_PACKAGING_DIR}")

function(compress file)
  execute_process(COMMAND gzip -9nf "${file}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip -9n ${file}: ${status}")
  endif()
endfunction()

compress("${usr}/share/man/man1/tavlorix.1")
file(COPY "${packaging}/changelog" "${packaging}/copyright" DESTINATION "${doc}")
compress("${doc}/changelog")
if(CPACK_TAVLORIX_LINKED_STATIC)
  file(MAKE_DIRECTORY "${usr}/share/lintian/overrides")
  file(COPY_FILE "${packaging}/lintian-overrides" "${usr}/share/lintian/overrides/${CPACK_PACKAGE_NAME}")
endif()
