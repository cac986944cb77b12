# cmake -P CheckApk.cmake -DAPK= -DAAPT= -DAPKSIGNER= -DZIPALIGN= -DREADELF=
# What a phone's package manager looks at in service.apk: a valid signature,
# alignment, package and launchable activity, SDK levels, and for each ABI a
# static agent program of that processor.
cmake_minimum_required(VERSION 3.25)

set(failures "")
function(expect text pattern what)
  string(FIND "${text}" "${pattern}" at)
  if(at EQUAL -1)
    set(failures "${failures}\n${what}: no \"${pattern}\"" PARENT_SCOPE)
  endif()
endfunction()

execute_process(COMMAND ${APKSIGNER} verify --print-certs ${APK}
                RESULT_VARIABLE result OUTPUT_VARIABLE certs ERROR_VARIABLE certs)
if(NOT result EQUAL 0)
  set(failures "${failures}\napksigner verify failed: ${certs}")
endif()
expect("${certs}" "Signer #1 certificate DN:" "apksigner")

execute_process(COMMAND ${ZIPALIGN} -c -p 4 ${APK} RESULT_VARIABLE result OUTPUT_VARIABLE aligned)
if(NOT result EQUAL 0)
  set(failures "${failures}\nnot aligned: ${aligned}")
endif()

execute_process(COMMAND ${AAPT} dump badging ${APK} RESULT_VARIABLE result
                OUTPUT_VARIABLE badging ERROR_VARIABLE badging)
if(NOT result EQUAL 0)
  set(failures "${failures}\naapt dump badging failed: ${badging}")
endif()
foreach(line
    "package: name='com.brightvale.service.android'"
    "sdkVersion:'14'"
    "targetSdkVersion:'29'"
    "launchable-activity: name='com.java.service.MainActivity'"
    "native-code: 'arm64-v8a' 'armeabi-v7a' 'x86_64'")
  expect("${badging}" "${line}" "aapt dump badging")
endforeach()

# e_machine of each agent, and no program interpreter (a static program).
set(work ${CMAKE_CURRENT_BINARY_DIR}/check-apk)
file(REMOVE_RECURSE ${work})
file(ARCHIVE_EXTRACT INPUT ${APK} DESTINATION ${work} PATTERNS "lib/*")
foreach(abi_machine "arm64-v8a:AArch64" "armeabi-v7a:ARM" "x86_64:X86-64")
  string(REPLACE ":" ";" abi_machine ${abi_machine})
  list(GET abi_machine 0 abi)
  list(GET abi_machine 1 machine)
  set(agent ${work}/lib/${abi}/libagent.so)
  execute_process(COMMAND ${READELF} -h -l ${agent} OUTPUT_VARIABLE elf ERROR_VARIABLE elf)
  string(REGEX MATCH "Machine: +[^\n]*" machine_line "${elf}")
  expect("${machine_line}" "${machine}" "${abi} agent")
  expect("${elf}" "Type:                              EXEC" "${abi} agent")
  string(FIND "${elf}" "INTERP" interp)
  if(NOT interp EQUAL -1)
    set(failures "${failures}\n${abi} agent asks for a program interpreter: not static")
  endif()
endforeach()
file(REMOVE_RECURSE ${work})

if(failures)
  message(FATAL_ERROR "service.apk:${failures}")
endif()
message(STATUS "service.apk: signed, aligned, package, activity, SDK levels and three static agents")
