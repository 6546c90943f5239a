# Writes a package of the ERP link libraries that StoreAdmin carries beside its
# program (StoreAdmin.zip, StoreAdmin25.zip), atomically: the archive is made beside
# the output under a temporary name and renamed over it when complete.
#   cmake -DOUT=<archive> -DTEMP=<temporary archive> -DFILES=<file>|<file>... -P EmpacaErp.cmake
# The members are the files' names, without folders; every file lies in the folder the
# script runs in.
string(REPLACE "|" ";" files "${FILES}")
set(names)
foreach(file IN LISTS files)
    cmake_path(GET file FILENAME name)
    list(APPEND names ${name})
endforeach()
file(REMOVE ${TEMP})
file(ARCHIVE_CREATE OUTPUT ${TEMP} PATHS ${names} FORMAT zip)
file(RENAME ${TEMP} ${OUT})
