# manpage.cmake: turns a program's --help into a manual page at build time.
# Usage: cmake -DPROGRAM=path -DNAME=pellmoor-stage -DSECTION=1 -DSUMMARY="..." -DVERSION=x -DOUT=file -P manpage.cmake
execute_process(COMMAND ${PROGRAM} --help OUTPUT_VARIABLE help RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR help STREQUAL "")
  message(FATAL_ERROR "${PROGRAM} --help gave status ${status}")
endif()
# roff: a backslash is written \e, a line starting with . or ' is kept from being read as a request.
string(REPLACE "\\" "\\e" help "${help}")
string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" help "${help}")
string(TOUPPER ${NAME} upper)
file(WRITE ${OUT}.new
".TH ${upper} ${SECTION} \"\" \"pellmoor ${VERSION}\" \"pellmoor\"
.SH NAME
${NAME} \\- ${SUMMARY}
.SH DESCRIPTION
The text of
.B ${NAME} \\-\\-help:
.PP
.nf
${help}.fi
")
file(RENAME ${OUT}.new ${OUT})
