# mod_veilmark, Apache httpd's output filter around the C library, built
# by Debian's apxs (apache2-dev) where it is installed.  apxs writes its
# objects beside the source, so the source is copied into the build tree
# first.  Not in a sanitizer's build: httpd does not load the sanitizers'
# run time ahead of a module.
find_program(VEILMARK_APXS apxs)
if(VEILMARK_APXS AND NOT VEILMARK_SANITIZE AND NOT WIN32)
  set(veilmark_apache_dir ${CMAKE_BINARY_DIR}/apache)
  set(VEILMARK_APACHE_MODULE ${veilmark_apache_dir}/mod_veilmark.so)
  file(MAKE_DIRECTORY ${veilmark_apache_dir})
  set(warnings -Wc,-Wall -Wc,-Wextra -Wc,-Wpedantic)
  if(CMAKE_COMPILE_WARNING_AS_ERROR)
    list(APPEND warnings -Wc,-Werror)
  endif()
  add_custom_command(OUTPUT ${VEILMARK_APACHE_MODULE}
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/src/apache/mod_veilmark.c mod_veilmark.c
    COMMAND ${VEILMARK_APXS} -c -o mod_veilmark.la ${warnings} -I${PROJECT_SOURCE_DIR}/src
      -Wl,-Wl,-z,relro,-z,now -Wl,-Wl,--version-script=${PROJECT_SOURCE_DIR}/src/apache/mod_veilmark.map
      mod_veilmark.c $<TARGET_FILE:veilmark-page-static> -lstdc++ -lm
    COMMAND ${CMAKE_COMMAND} -E copy .libs/mod_veilmark.so ${VEILMARK_APACHE_MODULE}
    WORKING_DIRECTORY ${veilmark_apache_dir}
    DEPENDS src/apache/mod_veilmark.c src/apache/mod_veilmark.map src/capi/veilmark_page.h veilmark-page-static
    VERBATIM)
  add_custom_target(mod_veilmark ALL DEPENDS ${VEILMARK_APACHE_MODULE})
endif()

# The module's .deb, in the build tree: cmake --build BUILD --target apache-deb.
if(VEILMARK_APACHE_MODULE)
  add_custom_target(apache-deb
    COMMAND ${CMAKE_COMMAND} -DMODULE=${VEILMARK_APACHE_MODULE} -DOUT=${CMAKE_BINARY_DIR}/apache-deb
      -DVERSION=${PROJECT_VERSION} -DMAINTAINER=${VEILMARK_MAINTAINER} -DSOURCE=${PROJECT_SOURCE_DIR}
      -DBINARY=${CMAKE_BINARY_DIR} -P ${PROJECT_SOURCE_DIR}/cmake/apache-deb.cmake
    DEPENDS mod_veilmark VERBATIM)
endif()
