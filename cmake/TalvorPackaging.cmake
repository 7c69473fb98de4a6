# Installation: every installed library is a component of the package Talvor, found by another project with
#   find_package(Talvor 0.1 REQUIRED COMPONENTS Geometry MeshAlgorithms)
# Each component installs its library, its headers under include/ in the paths code includes them by,
# the exported target Talvor::<Component> and a file that finds the component's own dependencies first
# (other components and third-party packages) through find_dependency.
include(GNUInstallDirs)

# The Windows build is a cross build for the tests of the libraries it has; it installs nothing.
if(WIN32)
    function(talvor_install_component)
    endfunction()
    function(talvor_install_package)
    endfunction()
    return()
endif()

include(CMakePackageConfigHelpers)

set(TALVOR_INSTALL_CMAKEDIR "${CMAKE_INSTALL_LIBDIR}/cmake/Talvor")
set_property(GLOBAL PROPERTY TALVOR_COMPONENTS "")

# talvor_install_component(<target>
#     [COMPONENTS <components it links...>]
#     [PACKAGES <"find_dependency arguments"...>]
#     [CODE <cmake lines run before its targets are defined...>])
# Installs the library <target> (made by talvor_add_library) as the component of the same name.
function(talvor_install_component target)
    cmake_parse_arguments(ARG "" "" "COMPONENTS;PACKAGES;CODE" ${ARGN})
    get_target_property(headers ${target} TALVOR_HEADERS)
    foreach(header ${headers})
        file(RELATIVE_PATH relative "${PROJECT_SOURCE_DIR}" "${header}")
        get_filename_component(folder "${relative}" DIRECTORY)
        install(FILES "${header}" DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}/${folder}" COMPONENT Development)
    endforeach()
    install(TARGETS ${target} EXPORT Talvor${target}Targets
        ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}" COMPONENT Development
        LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}" COMPONENT Development)
    install(EXPORT Talvor${target}Targets NAMESPACE Talvor:: DESTINATION "${TALVOR_INSTALL_CMAKEDIR}"
        COMPONENT Development)

    set(text "# The component ${target} of the package Talvor: its dependencies, then its target.\n")
    string(APPEND text "include(CMakeFindDependencyMacro)\n")
    foreach(component ${ARG_COMPONENTS})
        string(APPEND text "include(\"\${CMAKE_CURRENT_LIST_DIR}/Talvor${component}Component.cmake\")\n"
                           "if(DEFINED Talvor_FOUND AND NOT Talvor_FOUND)\n    return()\nendif()\n")
    endforeach()
    foreach(package ${ARG_PACKAGES})
        string(APPEND text "find_dependency(${package})\n")
    endforeach()
    foreach(line ${ARG_CODE})
        string(APPEND text "${line}\n")
    endforeach()
    string(APPEND text "include(\"\${CMAKE_CURRENT_LIST_DIR}/Talvor${target}Targets.cmake\")\n")
    set(file "${PROJECT_BINARY_DIR}/Talvor${target}Component.cmake")
    file(WRITE "${file}" "${text}")
    install(FILES "${file}" DESTINATION "${TALVOR_INSTALL_CMAKEDIR}" COMPONENT Development)
    set_property(GLOBAL APPEND PROPERTY TALVOR_COMPONENTS ${target})
endfunction()

# talvor_install_package(): the package configuration and its version file; called once, after every
# component has been declared.
function(talvor_install_package)
    get_property(TALVOR_COMPONENTS GLOBAL PROPERTY TALVOR_COMPONENTS)
    configure_package_config_file("${PROJECT_SOURCE_DIR}/cmake/TalvorConfig.cmake.in"
        "${PROJECT_BINARY_DIR}/TalvorConfig.cmake"
        INSTALL_DESTINATION "${TALVOR_INSTALL_CMAKEDIR}")
    # Before 1.0 a new minor version may change the libraries' interfaces.
    write_basic_package_version_file("${PROJECT_BINARY_DIR}/TalvorConfigVersion.cmake"
        COMPATIBILITY SameMinorVersion)
    install(FILES
        "${PROJECT_BINARY_DIR}/TalvorConfig.cmake"
        "${PROJECT_BINARY_DIR}/TalvorConfigVersion.cmake"
        "${PROJECT_SOURCE_DIR}/cmake/FindOpenSubdiv.cmake"
        DESTINATION "${TALVOR_INSTALL_CMAKEDIR}" COMPONENT Development)
endfunction()
