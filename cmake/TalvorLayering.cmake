# The layering of the libraries as a test (label Packaging): calls run one way, so a library's files may
# include only headers of what it links. talvor_add_layering_check() writes the rules from the targets
# as configured and registers the check; call it once, after every target is defined.

# The targets defined in a folder and below it.
function(talvor_collect_targets folder out)
    get_property(targets DIRECTORY "${folder}" PROPERTY BUILDSYSTEM_TARGETS)
    get_property(children DIRECTORY "${folder}" PROPERTY SUBDIRECTORIES)
    foreach(child ${children})
        talvor_collect_targets("${child}" more)
        list(APPEND targets ${more})
    endforeach()
    set(${out} ${targets} PARENT_SCOPE)
endfunction()

# The tree's own files of a target, as absolute paths.
function(talvor_target_files target out)
    get_target_property(sources ${target} SOURCES)
    get_target_property(folder ${target} SOURCE_DIR)
    set(files "")
    foreach(source ${sources})
        if(source MATCHES "^\\$<" OR NOT source MATCHES "\\.(cpp|h)$")
            continue()
        endif()
        get_filename_component(absolute "${source}" ABSOLUTE BASE_DIR "${folder}")
        string(FIND "${absolute}" "${PROJECT_SOURCE_DIR}/" at)
        if(at EQUAL 0)
            list(APPEND files "${absolute}")
        endif()
    endforeach()
    set(${out} ${files} PARENT_SCOPE)
endfunction()

# The include texts by which code reaches a target's headers: their paths from the tree's root, and
# with BARE also their bare names (for a library included by its own header names).
function(talvor_target_header_names target out)
    cmake_parse_arguments(ARG "BARE" "" "" ${ARGN})
    set(names "")
    if(TARGET ${target})
        talvor_target_files(${target} files)
        foreach(file ${files})
            if(file MATCHES "\\.h$")
                file(RELATIVE_PATH relative "${PROJECT_SOURCE_DIR}" "${file}")
                list(APPEND names "${relative}")
                if(ARG_BARE)
                    get_filename_component(bare "${file}" NAME)
                    list(APPEND names "${bare}")
                endif()
            endif()
        endforeach()
    endif()
    set(${out} ${names} PARENT_SCOPE)
endfunction()

# The bare header names of a Qt module (<QWidget>, <qwidget.h>), from its include folder.
function(talvor_qt_header_names module out)
    set(names "")
    if(TARGET Qt6::${module})
        get_target_property(folders Qt6::${module} INTERFACE_INCLUDE_DIRECTORIES)
        foreach(folder ${folders})
            if(folder MATCHES "/Qt${module}$")
                file(GLOB entries RELATIVE "${folder}" "${folder}/*")
                list(APPEND names ${entries})
            endif()
        endforeach()
    endif()
    set(${out} ${names} PARENT_SCOPE)
endfunction()

# Rules text: one library to check, the targets whose files it has, and its rules given as
# HEADERS <names...> REASON <text> or PATTERN <regex> REASON <text>, repeated.
function(talvor_layer text_var id name targets)
    set(text "${${text_var}}")
    set(files "")
    foreach(target ${targets})
        if(TARGET ${target})
            talvor_target_files(${target} more)
            list(APPEND files ${more})
        endif()
    endforeach()
    if(NOT files)
        return()
    endif()
    string(APPEND text "list(APPEND LAYERS ${id})\n")
    string(APPEND text "set(LAYER_${id}_NAME [==[${name}]==])\n")
    string(APPEND text "set(LAYER_${id}_FILES [==[${files}]==])\n")
    set(rule 0)
    set(kind "")
    foreach(argument ${ARGN})
        if(argument STREQUAL "HEADERS" OR argument STREQUAL "PATTERN" OR argument STREQUAL "REASON")
            set(kind ${argument})
            if(NOT kind STREQUAL "REASON")
                math(EXPR rule "${rule} + 1")
                string(APPEND text "list(APPEND LAYER_${id}_RULES ${rule})\n")
            endif()
            continue()
        endif()
        if(kind STREQUAL "HEADERS")
            string(APPEND text "list(APPEND LAYER_${id}_RULE_${rule}_HEADERS [==[${argument}]==])\n")
        else()
            string(APPEND text "set(LAYER_${id}_RULE_${rule}_${kind} [==[${argument}]==])\n")
        endif()
    endforeach()
    set(${text_var} "${text}" PARENT_SCOPE)
endfunction()

function(talvor_add_layering_check)
    if(NOT TALVOR_BUILD_TESTS)
        return()
    endif()
    set(project_above_foundation "^(Geometry|Plugins|StandIns|Testing|Benchmarks|qwinwidget)/")
    set(project_above_mesh_algorithms "^(Plugins|StandIns|Testing|Benchmarks|qwinwidget)/")
    set(mesh_dependencies "^(tbb|oneapi|embree[0-9]*|opensubdiv)/")
    set(user_interface "^(Qt[A-Za-z]*/|Q[A-Z][A-Za-z]*$|q[a-z]+\\.h$)")
    talvor_target_header_names(MeshAlgorithms mesh_algorithm_headers)
    talvor_target_header_names(MaxSdk host_sdk_headers BARE)
    talvor_target_header_names(WrenloWindow window_headers)
    talvor_qt_header_names(Widgets widget_headers)
    talvor_qt_header_names(Gui gui_headers)

    set(text "set(SOURCE_ROOT [==[${PROJECT_SOURCE_DIR}]==])\nset(LAYERS \"\")\n")
    talvor_layer(text Foundation "the foundation" NativeTools
        PATTERN "${project_above_foundation}" REASON "a header of a library above the foundation"
        PATTERN "${mesh_dependencies}" REASON "a library only the mesh algorithms link"
        PATTERN "${user_interface}" REASON "Qt, which only the assistant and the host bridge link"
        PATTERN "^sodium" REASON "libsodium, which only the assistant links"
        HEADERS ${host_sdk_headers} REASON "the host's SDK")
    talvor_layer(text GeometryValues "the geometry values" Geometry
        HEADERS ${mesh_algorithm_headers} REASON "a header of the mesh algorithms"
        PATTERN "${mesh_dependencies}" REASON "TBB, Embree and OpenSubdiv belong to the mesh algorithms"
        PATTERN "${project_above_mesh_algorithms}" REASON "a header of a library above the geometry"
        PATTERN "${user_interface}" REASON "Qt, which the geometry does not link"
        HEADERS ${host_sdk_headers} REASON "the host's SDK")
    talvor_layer(text MeshAlgorithms "the mesh algorithms" MeshAlgorithms
        PATTERN "${project_above_mesh_algorithms}" REASON "a header of a library above the mesh algorithms"
        PATTERN "${user_interface}" REASON "Qt, which the mesh algorithms do not link"
        HEADERS ${host_sdk_headers} REASON "the host's SDK")
    # The assistant's core reaches the window through nothing and the host only through HostCallbacks.
    talvor_layer(text AssistantCore "the assistant's core" Wrenlo
        HEADERS ${window_headers} REASON "a header of the assistant's window"
        HEADERS ${widget_headers} REASON "Qt Widgets, which only the window links"
        HEADERS ${host_sdk_headers} REASON "the host's SDK: the core reaches the host through HostCallbacks"
        PATTERN "^(Plugins/Autodesk|StandIns|Geometry|Benchmarks|qwinwidget)/" REASON "a library the core does not link")
    # A build against the host's real SDK swaps the SDK's one target; nothing names the stand-in.
    talvor_layer(text HostCode "the host bridge and the host adapter" "WrenloMaxBridge;MaxAdapter"
        PATTERN "(^|/)StandIns/" REASON "the host's SDK is included by its own header names, never by the stand-in's folder")

    # Every file of the tree's folders belongs to a target; with some parts not built, their files
    # would have none, so the check needs the whole tree.
    if(TALVOR_BUILD_STANDINS AND TALVOR_BUILD_BENCHMARKS)
        talvor_collect_targets("${PROJECT_SOURCE_DIR}" targets)
        set(listed "")
        foreach(target ${targets})
            talvor_target_files(${target} files)
            list(APPEND listed ${files})
        endforeach()
        get_property(extra GLOBAL PROPERTY TALVOR_CONDITIONAL_SOURCES)
        list(APPEND listed ${extra})
        list(REMOVE_DUPLICATES listed)
        # Said at configure time too: a file in no list is not built, and its tests do not run.
        set(unlisted "")
        foreach(folder NativeTools Geometry Plugins StandIns Testing Benchmarks qwinwidget)
            file(GLOB_RECURSE found LIST_DIRECTORIES false
                "${PROJECT_SOURCE_DIR}/${folder}/*.cpp" "${PROJECT_SOURCE_DIR}/${folder}/*.h")
            foreach(file ${found})
                if(NOT file IN_LIST listed AND NOT file MATCHES "/Testing/(Packaging/Consumer|Layering/Fixture)/")
                    file(RELATIVE_PATH shown "${PROJECT_SOURCE_DIR}" "${file}")
                    list(APPEND unlisted "${shown}")
                endif()
            endforeach()
        endforeach()
        if(unlisted)
            list(JOIN unlisted "\n  " shown)
            message(WARNING "In no target's list of files (add them to their folder's CMakeLists.txt):\n  ${shown}")
        endif()
        string(APPEND text "set(LISTED_FILES [==[${listed}]==])\n")
        string(APPEND text "set(SCANNED_FOLDERS NativeTools Geometry Plugins StandIns Testing Benchmarks qwinwidget)\n")
        string(APPEND text "set(UNSCANNED_FOLDERS Testing/Packaging/Consumer Testing/Layering/Fixture)\n")
    endif()

    set(rules "${PROJECT_BINARY_DIR}/LayeringRules.cmake")
    file(WRITE "${rules}" "${text}")
    add_test(NAME LayeringEachLibraryIncludesOnlyWhatItLinks
        COMMAND "${CMAKE_COMMAND}" "-DRULES=${rules}" -P "${PROJECT_SOURCE_DIR}/Testing/Layering/CheckLayering.cmake")
    set_tests_properties(LayeringEachLibraryIncludesOnlyWhatItLinks PROPERTIES LABELS Packaging)

    # The check itself refuses what it must: a geometry-values file of the fixture includes a header of
    # the mesh algorithms and one of TBB, and a host-bridge file names the stand-in's folder.
    set(fixture "${PROJECT_SOURCE_DIR}/Testing/Layering/Fixture")
    set(text "set(SOURCE_ROOT [==[${fixture}]==])\nset(LAYERS \"\")\n")
    string(APPEND text "set(LAYERS GeometryValues HostCode)\n")
    string(APPEND text "set(LAYER_GeometryValues_NAME [==[the geometry values]==])\n")
    string(APPEND text "set(LAYER_GeometryValues_FILES [==[${fixture}/ValuesFile.cpp]==])\n")
    string(APPEND text "set(LAYER_GeometryValues_RULES 1 2)\n")
    string(APPEND text "set(LAYER_GeometryValues_RULE_1_HEADERS [==[${mesh_algorithm_headers}]==])\n")
    string(APPEND text "set(LAYER_GeometryValues_RULE_1_REASON [==[a header of the mesh algorithms]==])\n")
    string(APPEND text "set(LAYER_GeometryValues_RULE_2_PATTERN [==[${mesh_dependencies}]==])\n")
    string(APPEND text "set(LAYER_GeometryValues_RULE_2_REASON [==[TBB]==])\n")
    string(APPEND text "set(LAYER_HostCode_NAME [==[the host bridge]==])\n")
    string(APPEND text "set(LAYER_HostCode_FILES [==[${fixture}/BridgeFile.cpp]==])\n")
    string(APPEND text "set(LAYER_HostCode_RULES 1)\n")
    string(APPEND text "set(LAYER_HostCode_RULE_1_PATTERN [==[(^|/)StandIns/]==])\n")
    string(APPEND text "set(LAYER_HostCode_RULE_1_REASON [==[the stand-in's folder]==])\n")
    set(rules "${PROJECT_BINARY_DIR}/LayeringFixtureRules.cmake")
    file(WRITE "${rules}" "${text}")
    add_test(NAME LayeringCheckRefusesForbiddenIncludes
        COMMAND "${CMAKE_COMMAND}" "-DRULES=${rules}" -P "${PROJECT_SOURCE_DIR}/Testing/Layering/CheckLayering.cmake")
    set_tests_properties(LayeringCheckRefusesForbiddenIncludes PROPERTIES
        LABELS Packaging
        PASS_REGULAR_EXPRESSION
            "ValuesFile.cpp:4: [^\n]*PolygonMeshUtilities.h[^\n]*\nValuesFile.cpp:5: [^\n]*tbb/parallel_for.h[^\n]*\nBridgeFile.cpp:3: [^\n]*StandIns/MaxSdk/Undo.h[^\n]*\n")
endfunction()
