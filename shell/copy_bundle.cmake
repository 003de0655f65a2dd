# Lays out the bundle folder DST from the resources folder SRC: the mascot
# pictures (ソルネちゃん/web), the import configurations (取り込み設定) and the
# pages in PAGES that exist, and the pages in BUILT_PAGES from the folder
# BUILT, where the build made them. file(COPY) keeps modification times and
# skips files that are already up to date.
file(MAKE_DIRECTORY "${DST}/ソルネちゃん")
file(COPY "${SRC}/ソルネちゃん/web" DESTINATION "${DST}/ソルネちゃん")
file(COPY "${SRC}/取り込み設定" DESTINATION "${DST}")
foreach(page IN LISTS PAGES)
  if(EXISTS "${SRC}/${page}")
    file(COPY "${SRC}/${page}" DESTINATION "${DST}")
  endif()
endforeach()
foreach(page IN LISTS BUILT_PAGES)
  file(COPY "${BUILT}/${page}" DESTINATION "${DST}")
endforeach()
