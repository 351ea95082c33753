# Writes the page's service worker (DIR/sw.js) from TEMPLATE: @FILES@ becomes the list of the
# page's files, @VERSION@ a hash of their bytes.  A page whose files change thus gets a
# service worker of other bytes, which the browser installs in place of the old one.
#
#   cmake -DTEMPLATE=sw.js -DDIR=web -DFILES="index.html;korva.js;..." -P make-sw.cmake
set(hashes "")
set(list "")
foreach(file ${FILES})
  file(SHA256 ${DIR}/${file} hash)
  string(APPEND hashes "${file} ${hash}\n")
  string(APPEND list "  './${file}',\n")
endforeach()
string(SHA256 version "${hashes}")
string(SUBSTRING ${version} 0 16 VERSION)
set(FILES "${list}")
configure_file(${TEMPLATE} ${DIR}/sw.js @ONLY)
