# Builds the phone programs once per Android ABI, each as its own CMake
# sub-build with a toolchain file (device/phone/CMakeLists.txt):
#   ${PS_PHONE_AGENT_ROOT}/<abi>/libagent.so   packed into service.apk
#   Resources/<abi>/TestDisk                   pushed to a phone of that ABI
include(ExternalProject)

set(PS_PHONE_ABIS arm64-v8a armeabi-v7a x86_64)
set(PS_PHONE_AGENT_ROOT ${CMAKE_BINARY_DIR}/phone-agent)
set(PS_PHONE_PROGRAM_TARGETS)
foreach(abi IN LISTS PS_PHONE_ABIS)
  set(toolchain ${CMAKE_CURRENT_LIST_DIR}/toolchains/${abi}.cmake)
  set(agent_dir ${PS_PHONE_AGENT_ROOT}/${abi})
  set(testdisk_dir ${PS_STAGE_RESOURCES}/${abi})
  ExternalProject_Add(phone_programs_${abi}
    SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}
    BINARY_DIR ${CMAKE_BINARY_DIR}/phone-build/${abi}
    CMAKE_GENERATOR ${CMAKE_GENERATOR}
    CMAKE_ARGS
      -DCMAKE_TOOLCHAIN_FILE=${toolchain}
      -DCMAKE_BUILD_TYPE=Release
      -DCMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER}
      -DPS_PHONE_AGENT_DIR=${agent_dir}
      -DPS_PHONE_TESTDISK_DIR=${testdisk_dir}
    # The sub-build decides itself what is out of date.
    BUILD_ALWAYS ON
    INSTALL_COMMAND ""
    BUILD_BYPRODUCTS ${agent_dir}/libagent.so ${testdisk_dir}/TestDisk
    USES_TERMINAL_BUILD ON)
  install(PROGRAMS ${testdisk_dir}/TestDisk DESTINATION Resources/${abi})
  list(APPEND PS_PHONE_PROGRAM_TARGETS phone_programs_${abi})
endforeach()
# Everything that needs the phone programs depends on this one target.
add_custom_target(phone_programs ALL DEPENDS ${PS_PHONE_PROGRAM_TARGETS})
