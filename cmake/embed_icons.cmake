# Writes the window icons into a C++ source: run as
#   cmake -DOUTPUT=window_icons.cpp "-DINPUTS=a.bmp;b.bmp" -P embed_icons.cmake
# Each picture becomes an array of its bytes (app/window_icons.h says how the
# editor finds them).
set(body "// Written by cmake/embed_icons.cmake from the icons the build drew.\n")
string(APPEND body "#include \"app/window_icons.h\"\n\nnamespace {\n\n")
set(table "")
set(index 0)
foreach(input IN LISTS INPUTS)
  file(READ ${input} hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  # Sixteen bytes a line.
  string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){16})" "\\1\n  " bytes "${bytes}")
  string(APPEND body "const unsigned char icon_${index}[${size}] = {\n  ${bytes}\n};\n\n")
  string(APPEND table "    {icon_${index}, sizeof icon_${index}},\n")
  math(EXPR index "${index} + 1")
endforeach()
string(APPEND body "}  // namespace\n\n")
string(APPEND body "const WINDOW_ICON_FILE window_icon_files[] = {\n${table}};\n")
string(APPEND body "const size_t window_icon_file_count = ${index};\n")
file(WRITE ${OUTPUT}.new "${body}")
configure_file(${OUTPUT}.new ${OUTPUT} COPYONLY)
file(REMOVE ${OUTPUT}.new)
