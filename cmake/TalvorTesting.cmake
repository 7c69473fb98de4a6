# talvor_add_test_executable(<name> LABEL <label> [X11] [AUTOMOC] SOURCES <files...> LIBRARIES <targets...>
#     [QT_APPLICATION Core|Widgets] [DEFINITIONS <definitions...>] [COMPILE_OPTIONS <options...>]
#     [DEPENDS <targets...>])
# Builds one GoogleTest executable and registers each of its tests with CTest under the label; does
# nothing when the tests are not built (TALVOR_BUILD_TESTS off). Qt runs offscreen, or with X11 on its xcb
# platform under an X server of each test's own (Testing/Display/RunUnderXvfb.sh), so that several runs of
# the suite at once never share a display. AUTOMOC runs moc on the sources; DEFINITIONS and COMPILE_OPTIONS
# are the program's own; DEPENDS names what must be built before it (the programs and modules it starts).
# QT_APPLICATION gives the program one QCoreApplication (Core) or QApplication (Widgets), named after the
# program and made before its first test (Testing/Qt/QtApplicationEnvironment.cpp).
set_property(GLOBAL APPEND PROPERTY TALVOR_CONDITIONAL_SOURCES
    "${PROJECT_SOURCE_DIR}/Testing/LeakSanitizerSuppressions.cpp"
    "${PROJECT_SOURCE_DIR}/Testing/ThreadSanitizerClone.cpp")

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
    cmake_parse_arguments(ARG "X11;AUTOMOC" "LABEL;QT_APPLICATION"
        "SOURCES;LIBRARIES;DEFINITIONS;COMPILE_OPTIONS;DEPENDS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} GTest::gtest GTest::gmock GTest::gtest_main)
    talvor_add_leak_suppressions(${name})
    # Under ThreadSanitizer, programs started by QProcess get past the runtime's handling of their clone.
    if(TALVOR_SANITIZE MATCHES "thread")
        target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/Testing/ThreadSanitizerClone.cpp)
        target_link_libraries(${name} PRIVATE ${CMAKE_DL_LIBS})
    endif()
    if(ARG_AUTOMOC)
        set_target_properties(${name} PROPERTIES AUTOMOC ON)
    endif()
    if(ARG_DEFINITIONS)
        target_compile_definitions(${name} PRIVATE ${ARG_DEFINITIONS})
    endif()
    if(ARG_COMPILE_OPTIONS)
        target_compile_options(${name} PRIVATE ${ARG_COMPILE_OPTIONS})
    endif()
    if(ARG_DEPENDS)
        add_dependencies(${name} ${ARG_DEPENDS})
    endif()
    set(platform offscreen)
    if(ARG_X11)
        set(platform xcb)
        set_target_properties(${name} PROPERTIES
            CROSSCOMPILING_EMULATOR "${PROJECT_SOURCE_DIR}/Testing/Display/RunUnderXvfb.sh")
    endif()
    if(ARG_QT_APPLICATION)
        if(NOT ARG_QT_APPLICATION MATCHES "^(Core|Widgets)$")
            message(FATAL_ERROR "${name}: QT_APPLICATION is Core or Widgets, not ${ARG_QT_APPLICATION}")
        endif()
        target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/Testing/Qt/QtApplicationEnvironment.cpp)
        target_link_libraries(${name} PRIVATE Qt6::${ARG_QT_APPLICATION})
        target_compile_definitions(${name} PRIVATE
            TALVOR_QT_APPLICATION_NAME="${name}" TALVOR_QT_APPLICATION_PLATFORM="${platform}")
        if(ARG_QT_APPLICATION STREQUAL "Widgets")
            target_compile_definitions(${name} PRIVATE TALVOR_QT_APPLICATION_WIDGETS)
        endif()
    endif()
    # A test that hangs fails after the time scripts/test allows (scripts/check under the sanitizers), also
    # in a plain ctest run, which would otherwise wait without end.
    set(timeout 300)
    if(TALVOR_SANITIZE)
        set(timeout 600)
    endif()
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES LABELS ${ARG_LABEL} ENVIRONMENT "QT_QPA_PLATFORM=${platform}" TIMEOUT ${timeout})
endfunction()
