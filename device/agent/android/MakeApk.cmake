# cmake -P MakeApk.cmake: makes service.apk from the manifest, resources,
# smali sources and the agent built per ABI, aligned and signed.
#   -DSOURCE_DIR=  this folder          -DWORK_DIR=   a scratch folder
#   -DAGENT_ROOT=  <abi>/libagent.so    -DABIS=       abi;abi;...
#   -DFRAMEWORK=   framework-res.apk    -DOUTPUT=     the signed APK
#   -DKEYSTORE= -DKEY_ALIAS= -DKEY_PASS=  apksigner's --ks, --ks-key-alias
#                                         and --ks-pass (env:NAME or file:PATH)
#   -DAAPT= -DSMALI= -DZIPALIGN= -DAPKSIGNER=  the tools
cmake_minimum_required(VERSION 3.25)

function(run)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${WORK_DIR} RESULT_VARIABLE result
                  OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    list(JOIN ARGN " " line)
    message(FATAL_ERROR "${line}\n${output}")
  endif()
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

run(${SMALI} assemble --api 14 -o ${WORK_DIR}/classes.dex ${SOURCE_DIR}/smali)
run(${AAPT} package -f -M ${SOURCE_DIR}/AndroidManifest.xml -S ${SOURCE_DIR}/res
    -I ${FRAMEWORK} -F ${WORK_DIR}/unaligned.apk)

# aapt add stores each file under the path it is given.
set(entries classes.dex)
foreach(abi IN LISTS ABIS)
  file(MAKE_DIRECTORY ${WORK_DIR}/lib/${abi})
  file(COPY_FILE ${AGENT_ROOT}/${abi}/libagent.so ${WORK_DIR}/lib/${abi}/libagent.so)
  list(APPEND entries lib/${abi}/libagent.so)
endforeach()
run(${AAPT} add ${WORK_DIR}/unaligned.apk ${entries})

run(${ZIPALIGN} -f -p 4 ${WORK_DIR}/unaligned.apk ${WORK_DIR}/unsigned.apk)
run(${APKSIGNER} sign --ks ${KEYSTORE} --ks-key-alias ${KEY_ALIAS} --ks-pass ${KEY_PASS}
    --out ${WORK_DIR}/signed.apk ${WORK_DIR}/unsigned.apk)
# Renamed into place only when whole.
file(RENAME ${WORK_DIR}/signed.apk ${OUTPUT})
