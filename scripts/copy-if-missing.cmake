# cmake -DSRC=<file> -DDST=<file> -P copy-if-missing.cmake
# Copies SRC to DST, readable and writable by its owner only, unless DST
# exists already: a setting changed in the program folder is never replaced.
if(NOT DEFINED SRC OR NOT DEFINED DST)
  message(FATAL_ERROR "copy-if-missing: SRC and DST are needed")
endif()
if(NOT EXISTS "${DST}")
  file(COPY_FILE "${SRC}" "${DST}")
  file(CHMOD "${DST}" PERMISSIONS OWNER_READ OWNER_WRITE)
endif()
