# The engine's command-line driver for bench/run, and the plain reader it is measured
# against; both natively and for Windows (run under Wine).
add_executable(engine_cli ${CMAKE_CURRENT_LIST_DIR}/engine_cli.cpp)
target_link_libraries(engine_cli PRIVATE qzln_engine qzln_ui)

if(WIN32)
    add_executable(plain_reader ${CMAKE_CURRENT_LIST_DIR}/plain_reader.cpp ${CMAKE_CURRENT_LIST_DIR}/plain_io_win32.cpp)
    target_link_libraries(plain_reader PRIVATE ws2_32)
else()
    add_executable(plain_reader ${CMAKE_CURRENT_LIST_DIR}/plain_reader.cpp ${CMAKE_CURRENT_LIST_DIR}/plain_io_posix.cpp)
    find_package(Threads REQUIRED)
    target_link_libraries(plain_reader PRIVATE Threads::Threads)
endif()
