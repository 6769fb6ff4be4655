# AUTOMOC hands moc the compiler's implicit include directories too, and moc then parses the standard
# library behind every Qt header: 0.74 s of CPU a header instead of 0.16 s, the same output. A generated
# wrapper drops those directories and every target's AUTOMOC runs it in place of moc.
get_target_property(_norlo_real_moc Qt6::moc IMPORTED_LOCATION_RELEASE)
if(NOT _norlo_real_moc)
  get_target_property(_norlo_real_moc Qt6::moc IMPORTED_LOCATION)
endif()
if(_norlo_real_moc AND NOT CMAKE_HOST_WIN32)
  set(NORLO_REAL_MOC ${_norlo_real_moc})
  set(NORLO_MOC_SKIPPED_DIRS "")
  foreach(_dir ${CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES})
    string(APPEND NORLO_MOC_SKIPPED_DIRS " \"${_dir}\"")
  endforeach()
  set(_norlo_moc ${CMAKE_BINARY_DIR}/moc-without-system-headers)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/moc-without-system-headers.in ${_norlo_moc} @ONLY
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  get_target_property(_norlo_moc_configs Qt6::moc IMPORTED_CONFIGURATIONS)
  foreach(_config ${_norlo_moc_configs})
    set_property(TARGET Qt6::moc PROPERTY IMPORTED_LOCATION_${_config} ${_norlo_moc})
  endforeach()
  set_property(TARGET Qt6::moc PROPERTY IMPORTED_LOCATION ${_norlo_moc})
endif()
