# talvor_add_test_executable(<name> LABEL <label> [X11] SOURCES <files...> LIBRARIES <targets...>)
# Builds one GoogleTest executable and registers each of its tests with CTest under the label; does
# nothing when the tests are not built (TALVOR_BUILD_TESTS off). Qt runs offscreen, or with X11 on its xcb
# platform under an X server of each test's own (Testing/Display/RunUnderXvfb.sh), so that several runs of
# the suite at once never share a display.
set_property(GLOBAL APPEND PROPERTY TALVOR_CONDITIONAL_SOURCES
    "${PROJECT_SOURCE_DIR}/Testing/LeakSanitizerSuppressions.cpp")

# talvor_add_leak_suppressions(<target>): in a build with AddressSanitizer, the program does not report the
# allocations that third-party libraries keep until it ends. Every test program has it; so does a helper
# program that the tests start.
function(talvor_add_leak_suppressions name)
    if(TALVOR_SANITIZE MATCHES "address")
        target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/Testing/LeakSanitizerSuppressions.cpp)
    endif()
endfunction()

function(talvor_add_test_executable name)
    if(NOT TALVOR_BUILD_TESTS)
        return()
    endif()
    cmake_parse_arguments(ARG "X11" "LABEL" "SOURCES;LIBRARIES" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} GTest::gtest GTest::gmock GTest::gtest_main)
    talvor_add_leak_suppressions(${name})
    set(platform offscreen)
    if(ARG_X11)
        set(platform xcb)
        set_target_properties(${name} PROPERTIES
            CROSSCOMPILING_EMULATOR "${PROJECT_SOURCE_DIR}/Testing/Display/RunUnderXvfb.sh")
    endif()
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES LABELS ${ARG_LABEL} ENVIRONMENT "QT_QPA_PLATFORM=${platform}")
endfunction()
