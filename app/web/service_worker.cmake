# cmake -DSITE=FOLDER -DFILES=a;b;... -DTEMPLATE=service-worker.js -P service_worker.cmake
# Writes FOLDER/service-worker.js from the template: the files to keep (the folder's own address
# first, which serves index.html) and a version made from their names and contents.
set(manifest "")
set(listed "'./'")
foreach(name ${FILES})
    file(SHA256 ${SITE}/${name} digest)
    string(APPEND manifest "${name} ${digest}\n")
    string(APPEND listed ", '${name}'")
endforeach()
string(SHA256 digest "${manifest}")
string(SUBSTRING ${digest} 0 16 VORNA_VERSION)
set(VORNA_FILES ${listed})
configure_file(${TEMPLATE} ${SITE}/service-worker.js @ONLY)
