# The history icons as a Qt resource (":icons/..."), format version 3, stored uncompressed.
# talvor_add_wrenlo_icons(<target>): every executable or module that links <target> registers the icons
# at load through the resource's static initialiser. The compiled resource is an object library linked
# straight into the consumers, because a static archive would drop the unreferenced initialiser.
function(talvor_add_wrenlo_icons target)
    qt_add_resources(icon_sources ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/WrenloIcons.qrc
        OPTIONS --format-version 3 --no-compress)
    add_library(${target}Icons OBJECT ${icon_sources})
    target_link_libraries(${target}Icons PRIVATE Qt6::Core)
    target_link_libraries(${target} INTERFACE $<TARGET_OBJECTS:${target}Icons>)
endfunction()
