# numerka_add_test: registers one test with CTest.
#
#   numerka_add_test(NAME name SOURCES file... LIBS target... [QT] [LABELS label...]
#                    [TIMEOUT seconds] [RUN_SERIAL])
#     Builds the test program `name` from SOURCES, linked with LIBS.
#     Without QT it is a GoogleTest program: each test is discovered when ctest
#     runs (the sanitizer build stays quick) and named "<folder>.<Suite>.<test>".
#     With QT it is a Qt Test program, registered as "<folder>.<subject>" (name
#     without its "test_") and run on the headless platform, with one screen
#     of 1920 x 1080 at 96 dots per inch (tests/offscreen.json) instead of its
#     800 x 800, which is narrower than the main window.
#
#   numerka_add_test(NAME name COMMAND command... [LABELS ...] [TIMEOUT s] [RUN_SERIAL])
#     A test that runs a command (a script, a fuzz target), registered as name.
#
# Every test carries the label of its folder beside LABELS.
include(GoogleTest)

function(numerka_add_test)
    cmake_parse_arguments(PARSE_ARGV 0 T "QT;RUN_SERIAL" "NAME;TIMEOUT"
                          "SOURCES;LIBS;LABELS;COMMAND")
    if(NOT T_NAME)
        message(FATAL_ERROR "numerka_add_test: NAME is required")
    endif()
    get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
    set(labels ${folder} ${T_LABELS})
    list(REMOVE_DUPLICATES labels)
    set(properties LABELS "${labels}")
    if(T_TIMEOUT)
        list(APPEND properties TIMEOUT ${T_TIMEOUT})
    endif()
    if(T_RUN_SERIAL)
        list(APPEND properties RUN_SERIAL TRUE)
    endif()

    if(T_COMMAND)
        add_test(NAME ${T_NAME} COMMAND ${T_COMMAND})
        set_tests_properties(${T_NAME} PROPERTIES ${properties})
        return()
    endif()

    add_executable(${T_NAME} ${T_SOURCES})
    target_link_libraries(${T_NAME} PRIVATE numerka_defaults ${T_LIBS})
    if(T_QT)
        target_link_libraries(${T_NAME} PRIVATE Qt6::Test)
        string(REGEX REPLACE "^test_" "" subject ${T_NAME})
        add_test(NAME ${folder}.${subject} COMMAND ${T_NAME})
        # No display needed: every Qt test runs on the headless platform.
        set_tests_properties(${folder}.${subject} PROPERTIES ${properties} ENVIRONMENT
            "QT_QPA_PLATFORM=offscreen:configfile=${PROJECT_SOURCE_DIR}/tests/offscreen.json")
    else()
        target_link_libraries(${T_NAME} PRIVATE GTest::gtest_main)
        # Rows are named; their values are not printable, so they stay out of the names.
        gtest_discover_tests(${T_NAME} DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES
                             TEST_PREFIX ${folder}. PROPERTIES ${properties})
    endif()
endfunction()
