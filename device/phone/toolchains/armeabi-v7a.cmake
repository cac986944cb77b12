# Debian's armhf compiler targets ARMv7-A with VFPv3-D16, the floor that
# armeabi-v7a guarantees; hard-float calls are internal to a static program.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
