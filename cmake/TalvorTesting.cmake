# talvor_add_test_executable(<name> LABEL <label> SOURCES <files...> LIBRARIES <targets...>)
# Builds one GoogleTest executable and registers each of its tests with CTest under the label; does
# nothing when the tests are not built (TALVOR_BUILD_TESTS off).
set_property(GLOBAL APPEND PROPERTY TALVOR_CONDITIONAL_SOURCES
    "${PROJECT_SOURCE_DIR}/Testing/LeakSanitizerSuppressions.cpp")

function(talvor_add_test_executable name)
    if(NOT TALVOR_BUILD_TESTS)
        return()
    endif()
    cmake_parse_arguments(ARG "" "LABEL" "SOURCES;LIBRARIES" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} GTest::gtest GTest::gmock GTest::gtest_main)
    if(TALVOR_SANITIZE MATCHES "address")
        target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/Testing/LeakSanitizerSuppressions.cpp)
    endif()
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES LABELS ${ARG_LABEL} ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
