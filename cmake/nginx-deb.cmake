# The nginx module's .deb, laid out as Debian's libnginx-mod-* packages
# are: the module in nginx's modules folder, its load line in
# modules-available, enabled by the maintainer scripts, and a dependency
# on the nginx ABI it was built for.
#
#   cmake -DMODULE=.so -DPACKAGING=src/nginx/debian -DOUTPUT=DIR -DVERSION=1.0
#         -DMAINTAINER="Name <address>" -DABI=nginx-abi-X -DCOPYRIGHT=copyright
#         -DNEWS=NEWS.md -DSTRIP=strip -DGZIP=gzip -P nginx-deb.cmake
set(package libnginx-mod-http-veilmark)
set(stage ${OUTPUT}/${package}-stage)
set(doc ${stage}/usr/share/doc/${package})
file(REMOVE_RECURSE ${stage})
file(MAKE_DIRECTORY ${stage}/DEBIAN ${stage}/usr/lib/nginx/modules ${stage}/usr/share/nginx/modules-available ${doc})

include(${CMAKE_CURRENT_LIST_DIR}/deb-run.cmake)

set(module ${stage}/usr/lib/nginx/modules/ngx_http_veilmark_filter_module.so)
run(${STRIP} --strip-unneeded --remove-section=.comment --remove-section=.note -o ${module} ${MODULE})
file(COPY_FILE ${PACKAGING}/mod-http-veilmark.conf ${stage}/usr/share/nginx/modules-available/mod-http-veilmark.conf)
file(COPY_FILE ${COPYRIGHT} ${doc}/copyright)
run(${CMAKE_COMMAND} -DNEWS=${NEWS} -DOUTPUT=${OUTPUT}/${package}.changelog -DPACKAGE=${package}
  -DMAINTAINER=${MAINTAINER} -P ${CMAKE_CURRENT_LIST_DIR}/debian-changelog.cmake)
run(sh -c "${GZIP} -n -9 -c '${OUTPUT}/${package}.changelog' > '${doc}/changelog.gz'")
foreach(script postinst prerm postrm)
  file(COPY_FILE ${PACKAGING}/${script} ${stage}/DEBIAN/${script})
endforeach()

# The libraries the module needs, as dpkg-shlibdeps names them; it reads
# the package's name from a debian/control of its own.
set(shlibs ${OUTPUT}/${package}-shlibs)
file(MAKE_DIRECTORY ${shlibs}/debian)
file(WRITE ${shlibs}/debian/control "Source: veilmark\n\nPackage: ${package}\nArchitecture: any\n")
execute_process(COMMAND dpkg-shlibdeps -O -e${module} WORKING_DIRECTORY ${shlibs}
  RESULT_VARIABLE status OUTPUT_VARIABLE substvars ERROR_VARIABLE error)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "dpkg-shlibdeps: ${error}")
endif()
string(REGEX MATCH "shlibs:Depends=([^\n]*)" substvars "${substvars}")
run(dpkg --print-architecture)
string(STRIP "${output}" architecture)

file(GLOB_RECURSE files RELATIVE ${stage} ${stage}/usr/*)
list(SORT files)
set(md5sums "")
set(size 0)
foreach(file ${files})
  file(MD5 ${stage}/${file} md5)
  string(APPEND md5sums "${md5}  ${file}\n")
  file(SIZE ${stage}/${file} bytes)
  math(EXPR size "${size} + (${bytes} + 1023) / 1024")
endforeach()
file(WRITE ${stage}/DEBIAN/md5sums "${md5sums}")
file(READ ${PACKAGING}/description.txt description)
string(STRIP "${description}" description)
string(REPLACE "\n" "\n " description "${description}")
file(WRITE ${stage}/DEBIAN/control "Package: ${package}
Version: ${VERSION}
Architecture: ${architecture}
Maintainer: ${MAINTAINER}
Installed-Size: ${size}
Depends: ${CMAKE_MATCH_1}, ${ABI}
Section: httpd
Priority: optional
Description: nginx module hiding e-mail addresses in pages from harvesters
 ${description}
")

# Whatever the umask of whoever builds.
file(GLOB_RECURSE entries LIST_DIRECTORIES true ${stage}/*)
foreach(entry ${entries})
  if(IS_DIRECTORY ${entry} OR entry MATCHES "/DEBIAN/(postinst|prerm|postrm)$")
    file(CHMOD ${entry} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  else()
    file(CHMOD ${entry} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endif()
endforeach()
file(CHMOD ${stage} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
run(dpkg-deb --root-owner-group -Zxz --build ${stage} ${OUTPUT}/${package}_${VERSION}_${architecture}.deb)
