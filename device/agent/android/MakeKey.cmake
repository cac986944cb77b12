# cmake -P MakeKey.cmake -DKEYTOOL= -DKEYSTORE= -DPASSWORD_FILE= -DKEY_ALIAS=
# Makes the build's own signing key: a PKCS#12 key store whose random
# password is in a file only the owner can read.
cmake_minimum_required(VERSION 3.25)

string(RANDOM LENGTH 32 password)
file(WRITE ${PASSWORD_FILE} "")
file(CHMOD ${PASSWORD_FILE} PERMISSIONS OWNER_READ OWNER_WRITE)
file(WRITE ${PASSWORD_FILE} "${password}")
file(REMOVE ${KEYSTORE})
execute_process(
  COMMAND ${KEYTOOL} -genkeypair -keystore ${KEYSTORE} -storetype PKCS12
          -storepass:file ${PASSWORD_FILE} -alias ${KEY_ALIAS}
          -keyalg RSA -keysize 3072 -validity 10000
          -dname "CN=Phone Salvage build key"
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  file(REMOVE ${KEYSTORE} ${PASSWORD_FILE})
  message(FATAL_ERROR "keytool failed:\n${output}")
endif()
