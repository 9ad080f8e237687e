# The .deb of mod_veilmark, laid out as Debian's libapache2-mod-* packages
# are: the module in /usr/lib/apache2/modules, its .load and .conf in
# mods-available (conffiles), enabled and disabled by the maintainer
# scripts through apache2-maintscript-helper, and a dependency on the
# module ABI that httpd provides (apache2-api-MMN).
#
#   cmake -DMODULE=mod_veilmark.so -DOUT=folder -DVERSION=1.0.0.1
#         -DMAINTAINER="Name <address>" -DSOURCE=... -DBINARY=... -P apache-deb.cmake

set(package libapache2-mod-veilmark)
set(stage ${OUT}/stage)
set(doc ${stage}/usr/share/doc/${package})
set(available ${stage}/etc/apache2/mods-available)
file(REMOVE_RECURSE ${stage})
file(MAKE_DIRECTORY ${stage}/DEBIAN ${stage}/usr/lib/apache2/modules ${available} ${doc})

include(${CMAKE_CURRENT_LIST_DIR}/deb-run.cmake)

run(strip --strip-unneeded --remove-section=.comment --remove-section=.note -o
  ${stage}/usr/lib/apache2/modules/mod_veilmark.so ${MODULE})
file(WRITE ${available}/veilmark.load "LoadModule veilmark_module /usr/lib/apache2/modules/mod_veilmark.so\n")
file(COPY ${SOURCE}/src/apache/veilmark.conf DESTINATION ${available})
file(COPY ${BINARY}/copyright DESTINATION ${doc})
run(${CMAKE_COMMAND} -DNEWS=${SOURCE}/NEWS.md -DOUTPUT=${OUT}/changelog -DPACKAGE=${package}
  "-DMAINTAINER=${MAINTAINER}" -P ${SOURCE}/cmake/debian-changelog.cmake)
run(sh -c "gzip -n -9 -c '${OUT}/changelog' > '${doc}/changelog.gz'")

# The module ABI that this build of httpd has, and the libraries it links.
file(STRINGS /usr/include/apache2/ap_mmn.h mmn REGEX "^#define MODULE_MAGIC_NUMBER_MAJOR ")
string(REGEX REPLACE ".* ([0-9]+).*" "\\1" mmn "${mmn}")
file(MAKE_DIRECTORY ${OUT}/shlibs/debian)
file(WRITE ${OUT}/shlibs/debian/control "Source: ${package}\n\nPackage: ${package}\nArchitecture: any\n")
run(dpkg-shlibdeps -O ${stage}/usr/lib/apache2/modules/mod_veilmark.so WORKING_DIRECTORY ${OUT}/shlibs)
string(REGEX REPLACE "^shlibs:Depends=([^\n]*).*" "\\1" shlibs "${output}")
run(dpkg --print-architecture)
string(STRIP "${output}" architecture)

foreach(script postinst prerm postrm)
  file(READ ${SOURCE}/src/apache/${script} text)
  file(WRITE ${stage}/DEBIAN/${script} "${text}")
endforeach()
file(WRITE ${stage}/DEBIAN/conffiles "/etc/apache2/mods-available/veilmark.conf\n/etc/apache2/mods-available/veilmark.load\n")
run(chmod -R u=rwX,go=rX ${stage})
run(chmod 0644 ${stage}/usr/lib/apache2/modules/mod_veilmark.so)
run(chmod 0755 ${stage}/DEBIAN/postinst ${stage}/DEBIAN/prerm ${stage}/DEBIAN/postrm)
run(sh -c "cd '${stage}' && find usr etc -type f | LC_ALL=C sort | xargs md5sum | grep -v ' etc/' > DEBIAN/md5sums")
run(du -sk --exclude=DEBIAN ${stage})
string(REGEX MATCH "^[0-9]+" size "${output}")
file(READ ${SOURCE}/src/apache/description.txt description)
file(WRITE ${stage}/DEBIAN/control "Package: ${package}
Version: ${VERSION}
Architecture: ${architecture}
Maintainer: ${MAINTAINER}
Installed-Size: ${size}
Depends: ${shlibs}, apache2-api-${mmn}
Section: httpd
Priority: optional
Description: ${description}")
run(chmod 0644 ${stage}/DEBIAN/control ${stage}/DEBIAN/md5sums ${stage}/DEBIAN/conffiles)
run(dpkg-deb --root-owner-group -Zxz --build ${stage} ${OUT}/${package}_${VERSION}_${architecture}.deb)
file(REMOVE_RECURSE ${stage} ${OUT}/shlibs)
