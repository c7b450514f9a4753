# Reading an option through a misspelt handle, or as another type than its row's, must not
# compile; the same reads spelt right must. Each snippet is compiled on its own (syntax only), and
# a refused one must be refused for its own reason ("-": it must compile).
# Run as: cmake -DCXX=<compiler> -DSOURCE_DIR=<repo> -DWORK_DIR=<scratch> -P options_compile_check.cmake
set(cases
  "right|return option_int(option_id::hash) + option_bool(option_id::ponder)|-"
  "misspelt|return option_int(option_id::hashes)|hashes"
  "check read as a number|return option_int(option_id::ponder)|option_read_as_another_type"
  "spin read as a switch|return option_bool(option_id::multi_pv)|option_read_as_another_type"
  "string read as a number|return option_int_unclamped(option_id::book_file)|option_read_as_another_type")
file(MAKE_DIRECTORY ${WORK_DIR})
set(failures "")
set(index 0)
foreach(entry ${cases})
  string(REPLACE "|" ";" fields "${entry}")
  list(GET fields 0 what)
  list(GET fields 1 body)
  list(GET fields 2 reason)
  set(source ${WORK_DIR}/case_${index}.cpp)
  math(EXPR index "${index} + 1")
  file(WRITE ${source} "#include \"common/options.h\"\nint read() { ${body}; }\n")
  execute_process(COMMAND ${CXX} -std=c++20 -fsyntax-only -I ${SOURCE_DIR}/src ${source}
                  RESULT_VARIABLE status ERROR_VARIABLE errors OUTPUT_QUIET)
  if(reason STREQUAL "-")
    if(NOT status EQUAL 0)
      list(APPEND failures "${what}: refused\n${errors}")
    endif()
  elseif(status EQUAL 0)
    list(APPEND failures "${what}: compiled")
  elseif(NOT errors MATCHES "${reason}")
    list(APPEND failures "${what}: refused without naming ${reason}\n${errors}")
  endif()
endforeach()
if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "${text}")
endif()
message(STATUS "option reads are checked when they are compiled")
