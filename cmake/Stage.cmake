# The build tree stages an application folder:
#   stage/bin        programs (phone-salvage, command-line tools)
#   stage/lib        shared libraries
#   stage/Resources  adb, service.apk, <abi>/TestDisk, configuration, tables
#   stage/tests      test programs (outside the installed tree, but two
#                    levels below stage/ so the Resources rule finds adb)
set(PS_STAGE_DIR ${CMAKE_BINARY_DIR}/stage)
set(PS_STAGE_BIN ${PS_STAGE_DIR}/bin)
set(PS_STAGE_LIB ${PS_STAGE_DIR}/lib)
set(PS_STAGE_RESOURCES ${PS_STAGE_DIR}/Resources)
set(PS_STAGE_TESTS ${PS_STAGE_DIR}/tests)
file(MAKE_DIRECTORY ${PS_STAGE_BIN} ${PS_STAGE_LIB} ${PS_STAGE_RESOURCES} ${PS_STAGE_TESTS})

set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PS_STAGE_BIN})
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${PS_STAGE_LIB})
set(CMAKE_ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/archive)
set(CMAKE_BUILD_RPATH "$ORIGIN/../lib")
set(CMAKE_INSTALL_RPATH "$ORIGIN/../lib")

# Resources/adb is Debian's adb, linked in at configure time.
find_program(PS_SYSTEM_ADB adb PATHS /usr/lib/android-sdk/platform-tools /usr/bin)
if(PS_SYSTEM_ADB)
  file(CREATE_LINK ${PS_SYSTEM_ADB} ${PS_STAGE_RESOURCES}/adb SYMBOLIC)
else()
  message(WARNING "adb not found: run scripts/bootstrap.sh")
endif()

# ps_stage_resource(<file> [NAME name]): copies a source file into Resources.
function(ps_stage_resource file)
  cmake_parse_arguments(ARG "" "NAME" "" ${ARGN})
  if(NOT ARG_NAME)
    get_filename_component(ARG_NAME ${file} NAME)
  endif()
  configure_file(${file} ${PS_STAGE_RESOURCES}/${ARG_NAME} COPYONLY)
  install(FILES ${PS_STAGE_RESOURCES}/${ARG_NAME} DESTINATION Resources)
endfunction()
