# Compiler settings shared by every target of the project, and the helpers that make its libraries.
set(TALVOR_SANITIZE "" CACHE STRING
    "Build with sanitizers, a list for -fsanitize=: e.g. address,undefined or thread")

add_compile_options(-Wall -Wextra)
# TBB's headers use the name 'emit'; Qt's keywords stay off everywhere.
add_compile_definitions(QT_NO_KEYWORDS)

# The fuzz targets of Testing/Fuzz (libFuzzer): Clang with address,undefined. Every library is then
# built with the coverage instrumentation that guides the fuzzer.
option(TALVOR_BUILD_FUZZERS "Build the libFuzzer targets (Clang, TALVOR_SANITIZE=address,undefined)" OFF)
if(TALVOR_BUILD_FUZZERS)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang" OR NOT TALVOR_SANITIZE MATCHES "address")
        message(FATAL_ERROR "TALVOR_BUILD_FUZZERS needs Clang and TALVOR_SANITIZE=address,undefined")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()

if(TALVOR_SANITIZE)
    add_compile_options(-fsanitize=${TALVOR_SANITIZE} -fno-omit-frame-pointer)
    add_link_options(-fsanitize=${TALVOR_SANITIZE})
    # A sanitizer report fails the test that caused it instead of scrolling past in its output.
    add_compile_options(-fno-sanitize-recover=all)
    add_link_options(-fno-sanitize-recover=all)
endif()

# talvor_add_library(<name> <files...>)
# A static library with the alias Talvor::<name>, made of exactly the files listed (paths relative to the
# calling folder, sources and headers alike). Its headers are what it shows its users: they are installed
# with the library in the paths code includes them by (from the repository root). While a library has no
# sources yet it is an interface library, so that dependants configure either way.
# Link it with talvor_link(<name> ...).
function(talvor_add_library name)
    set(sources ${ARGN})
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    if(sources)
        add_library(${name} STATIC ${ARGN})
        # Installed beside other projects' libraries: the file name carries the project's.
        set_target_properties(${name} PROPERTIES OUTPUT_NAME Talvor${name})
        set(scope PUBLIC)
    else()
        add_library(${name} INTERFACE ${ARGN})
        set(scope INTERFACE)
    endif()
    target_include_directories(${name} ${scope}
        $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}> $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
    # The headers are C++20 (concepts, <span>, <bit>): users compile them as such.
    target_compile_features(${name} ${scope} cxx_std_20)
    set(headers ${ARGN})
    list(FILTER headers INCLUDE REGEX "\\.h$")
    list(TRANSFORM headers PREPEND "${CMAKE_CURRENT_SOURCE_DIR}/" REGEX "^[^/]")
    set_property(TARGET ${name} PROPERTY TALVOR_HEADERS ${headers})
    add_library(Talvor::${name} ALIAS ${name})
endfunction()

# talvor_link(<name> PUBLIC <libs...> PRIVATE <libs...>): links a library made by talvor_add_library.
function(talvor_link name)
    cmake_parse_arguments(ARG "" "" "PUBLIC;PRIVATE" ${ARGN})
    get_target_property(type ${name} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
        target_link_libraries(${name} INTERFACE ${ARG_PUBLIC} ${ARG_PRIVATE})
    else()
        target_link_libraries(${name} PUBLIC ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})
    endif()
endfunction()

# Log lines and assertion reports show a source file without the first 11 characters of its absolute
# path (the build root); the source folder is given an 11-character name so that this holds for any
# checkout location.
add_compile_options(-fmacro-prefix-map=${PROJECT_SOURCE_DIR}/=/buildroot/)
