# Included after project() by build-deb.sh: the source folder stands as "." in whatever the
# compiler records (assertion texts, debug sections). One list item, so that CMake quotes
# it for the command line whatever the folder's name holds (spaces, Chinese characters).
add_compile_options("-ffile-prefix-map=${CMAKE_SOURCE_DIR}=.")
