# Compiler settings shared by every target of the project.
set(TALVOR_SANITIZE "" CACHE STRING "Build with a sanitizer: address, undefined or thread")

add_compile_options(-Wall -Wextra)
# TBB's headers use the name 'emit'; Qt's keywords stay off everywhere.
add_compile_definitions(QT_NO_KEYWORDS)

if(TALVOR_SANITIZE)
    add_compile_options(-fsanitize=${TALVOR_SANITIZE} -fno-omit-frame-pointer)
    add_link_options(-fsanitize=${TALVOR_SANITIZE})
endif()
