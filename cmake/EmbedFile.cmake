# cmake -DINPUT=<file> -DOUTPUT=<file.cpp> -DNAMESPACE=<ns> -P EmbedFile.cmake
# Writes a C++ source defining <ns>::bytes (the file's bytes, with a NUL after them) and <ns>::size.
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hexLength)
math(EXPR size "${hexLength} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," body "${hex}")
# Break the initialiser into lines of 24 bytes.
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){24})" "\\1\n  " body "${body}")
file(WRITE "${OUTPUT}.tmp"
"// Generated from ${INPUT} by cmake/EmbedFile.cmake; do not edit.\n"
"#include <cstddef>\n\n"
"namespace ${NAMESPACE} {\n"
"extern const unsigned char bytes[];\n"
"extern const std::size_t size;\n"
"const unsigned char bytes[] = {\n  ${body}0x00};\n"
"const std::size_t size = ${size};\n"
"}  // namespace ${NAMESPACE}\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
