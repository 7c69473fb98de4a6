# Finds OpenSubdiv's CPU library and headers. Debian's own CMake package names a static library
# that the package does not ship, so it is not used.
#   OpenSubdiv_FOUND, OpenSubdiv::osdCPU (imported target)
find_path(OpenSubdiv_INCLUDE_DIR NAMES opensubdiv/version.h)
find_library(OpenSubdiv_LIBRARY NAMES osdCPU)

if(OpenSubdiv_INCLUDE_DIR AND EXISTS "${OpenSubdiv_INCLUDE_DIR}/opensubdiv/version.h")
    file(STRINGS "${OpenSubdiv_INCLUDE_DIR}/opensubdiv/version.h" _osd_version_line
         REGEX "^#define OPENSUBDIV_VERSION_NUMBER ")
    if(_osd_version_line MATCHES "OPENSUBDIV_VERSION_NUMBER ([0-9]+)")
        math(EXPR OpenSubdiv_VERSION_MAJOR "${CMAKE_MATCH_1} / 10000")
        math(EXPR OpenSubdiv_VERSION_MINOR "(${CMAKE_MATCH_1} / 100) % 100")
        math(EXPR OpenSubdiv_VERSION_PATCH "${CMAKE_MATCH_1} % 100")
        set(OpenSubdiv_VERSION "${OpenSubdiv_VERSION_MAJOR}.${OpenSubdiv_VERSION_MINOR}.${OpenSubdiv_VERSION_PATCH}")
    endif()
endif()

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(OpenSubdiv
    REQUIRED_VARS OpenSubdiv_LIBRARY OpenSubdiv_INCLUDE_DIR
    VERSION_VAR OpenSubdiv_VERSION)

if(OpenSubdiv_FOUND AND NOT TARGET OpenSubdiv::osdCPU)
    add_library(OpenSubdiv::osdCPU UNKNOWN IMPORTED)
    set_target_properties(OpenSubdiv::osdCPU PROPERTIES
        IMPORTED_LOCATION "${OpenSubdiv_LIBRARY}"
        INTERFACE_INCLUDE_DIRECTORIES "${OpenSubdiv_INCLUDE_DIR}")
endif()
mark_as_advanced(OpenSubdiv_INCLUDE_DIR OpenSubdiv_LIBRARY)
