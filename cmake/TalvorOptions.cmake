# Compiler settings shared by every target of the project.
set(TALVOR_SANITIZE "" CACHE STRING "Build with a sanitizer: address, undefined or thread")

add_compile_options(-Wall -Wextra)
# TBB's headers use the name 'emit'; Qt's keywords stay off everywhere.
add_compile_definitions(QT_NO_KEYWORDS)

if(TALVOR_SANITIZE)
    add_compile_options(-fsanitize=${TALVOR_SANITIZE} -fno-omit-frame-pointer)
    add_link_options(-fsanitize=${TALVOR_SANITIZE})
endif()

# talvor_add_library(<name> <sources...>)
# A static library with the alias Talvor::<name>; while a library has no sources yet it is an
# interface library, so that dependants configure either way. Link it with talvor_link(<name> ...).
function(talvor_add_library name)
    set(sources ${ARGN})
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    if(sources)
        add_library(${name} STATIC ${ARGN})
        target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    else()
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    endif()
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
