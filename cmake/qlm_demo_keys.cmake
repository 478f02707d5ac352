# Key pairs the local test peers and the tests sign with, made once in the build folder with
# openssl. Never for a release.

# Makes ${dir}/private.pem with `genpkey_args` and its public half ${dir}/${public_file} with
# `pubout_args`, unless the public half is already there.
function(qlm_make_demo_key_pair dir public_file what)
  cmake_parse_arguments(PARSE_ARGV 3 arg "" "" "GENPKEY;PUBOUT")
  if(EXISTS ${dir}/${public_file})
    return()
  endif()
  file(MAKE_DIRECTORY ${dir})
  execute_process(COMMAND openssl genpkey ${arg_GENPKEY} -out private.pem
                  WORKING_DIRECTORY ${dir} RESULT_VARIABLE made OUTPUT_QUIET ERROR_QUIET)
  if(made EQUAL 0)
    execute_process(COMMAND openssl pkey -in private.pem -pubout ${arg_PUBOUT} -out ${public_file}
                    WORKING_DIRECTORY ${dir} RESULT_VARIABLE made OUTPUT_QUIET ERROR_QUIET)
  endif()
  if(NOT made EQUAL 0)
    message(FATAL_ERROR "openssl could not make the ${what} in ${dir}")
  endif()
endfunction()
