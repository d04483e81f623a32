# The paced and cutting server of the slow-link benchmark (bench/wan_links.sh): the test server's
# file answer as a program of its own, native only.
if(NOT WIN32)
    find_package(Threads REQUIRED)
    add_executable(wan_server ${CMAKE_CURRENT_LIST_DIR}/wan_server.cpp
        ${PROJECT_SOURCE_DIR}/tests/support/http_test_server.cpp
        ${PROJECT_SOURCE_DIR}/tests/support/lockstep_link.cpp
        ${PROJECT_SOURCE_DIR}/tests/support/test_socket_posix.cpp)
    target_include_directories(wan_server PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(wan_server PRIVATE Threads::Threads)
endif()
# A file that changes on the server during a download (bench/changing.sh).
if(NOT WIN32)
    add_executable(changing_server ${CMAKE_CURRENT_LIST_DIR}/changing_server.cpp
        ${PROJECT_SOURCE_DIR}/tests/support/http_test_server.cpp
        ${PROJECT_SOURCE_DIR}/tests/support/lockstep_link.cpp
        ${PROJECT_SOURCE_DIR}/tests/support/versioned_file.cpp
        ${PROJECT_SOURCE_DIR}/tests/support/test_socket_posix.cpp)
    target_include_directories(changing_server PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(changing_server PRIVATE Threads::Threads)
endif()
