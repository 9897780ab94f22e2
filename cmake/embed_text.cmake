# Writes a C++ source that holds the text of INPUT as the UTF-8 string NAME, so that a program
# carries its data in itself: cmake -DINPUT=in -DOUTPUT=out.cpp -DNAME=kName -P embed_text.cmake
file(READ "${INPUT}" text)
get_filename_component(source "${INPUT}" NAME)
file(WRITE "${OUTPUT}.new" "// Made by the build from ${source}.\nnamespace tessary {\nextern const char* const ${NAME};\nconst char* const ${NAME} = R\"tessary(${text})tessary\";\n}  // namespace tessary\n")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
