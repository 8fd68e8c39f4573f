# Runs fontbake into OUT_DIR and compares its two files byte for byte with
# those in DATA_DIR.
file(REMOVE_RECURSE ${OUT_DIR})
file(MAKE_DIRECTORY ${OUT_DIR})
execute_process(COMMAND ${FONTBAKE} ${OUT_DIR} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "fontbake failed: ${status}")
endif()
foreach(name 05font06.bmp 05font06.ini)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT_DIR}/${name} ${DATA_DIR}/${name}
                  RESULT_VARIABLE differs)
  if(NOT differs EQUAL 0)
    message(FATAL_ERROR "${name} baked again differs from ${DATA_DIR}/${name}")
  endif()
endforeach()
