# Checks the includes of every library's files against what the library may see, and that every source
# and header of the tree belongs to some target.
#   cmake -DRULES=<rules file> -P CheckLayering.cmake
# The rules file (written by the build, see cmake/TalvorLayering.cmake) sets
#   SOURCE_ROOT                   the tree the paths are relative to
#   LAYERS                        the checked libraries
#   LAYER_<l>_NAME                how messages name the library
#   LAYER_<l>_FILES               its files (absolute paths)
#   LAYER_<l>_RULES               its rule numbers; each rule refuses an include whose text is one of
#   LAYER_<l>_RULE_<r>_HEADERS      these (a path from the tree's root or a bare header name),
#   LAYER_<l>_RULE_<r>_PATTERN      or matches this regular expression,
#   LAYER_<l>_RULE_<r>_REASON       and says why
#   LISTED_FILES, SCANNED_FOLDERS, UNSCANNED_FOLDERS
#                                 when SCANNED_FOLDERS is set, every .cpp and .h in them (outside the
#                                 unscanned ones) must be in LISTED_FILES
# Prints one line per refusal and fails when there is any.
cmake_minimum_required(VERSION 3.25)
if(NOT DEFINED RULES)
    message(FATAL_ERROR "RULES is not set")
endif()
include("${RULES}")

set(refusals "")

# The include texts of a file, each as "<line number>:<text>". A quoted include that names a file beside
# the including one is given as its path from the tree's root.
function(read_includes file out)
    file(STRINGS "${file}" lines)
    get_filename_component(folder "${file}" DIRECTORY)
    set(result "")
    set(number 0)
    foreach(line IN LISTS lines)
        math(EXPR number "${number} + 1")
        if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*([<\"])([^>\"]+)[>\"]")
            set(text "${CMAKE_MATCH_2}")
            if(CMAKE_MATCH_1 STREQUAL "\"" AND EXISTS "${folder}/${text}")
                get_filename_component(absolute "${folder}/${text}" ABSOLUTE)
                file(RELATIVE_PATH text "${SOURCE_ROOT}" "${absolute}")
            endif()
            list(APPEND result "${number}:${text}")
        endif()
    endforeach()
    set(${out} "${result}" PARENT_SCOPE)
endfunction()

foreach(layer IN LISTS LAYERS)
    foreach(file IN LISTS LAYER_${layer}_FILES)
        file(RELATIVE_PATH shown "${SOURCE_ROOT}" "${file}")
        read_includes("${file}" includes)
        foreach(include IN LISTS includes)
            string(FIND "${include}" ":" colon)
            string(SUBSTRING "${include}" 0 ${colon} number)
            math(EXPR start "${colon} + 1")
            string(SUBSTRING "${include}" ${start} -1 text)
            get_filename_component(bare "${text}" NAME)
            foreach(rule IN LISTS LAYER_${layer}_RULES)
                set(refused FALSE)
                if(text IN_LIST LAYER_${layer}_RULE_${rule}_HEADERS)
                    set(refused TRUE)
                elseif(DEFINED LAYER_${layer}_RULE_${rule}_PATTERN AND text MATCHES "${LAYER_${layer}_RULE_${rule}_PATTERN}")
                    set(refused TRUE)
                endif()
                if(refused)
                    list(APPEND refusals
                        "${shown}:${number}: ${LAYER_${layer}_NAME} may not include ${text}: ${LAYER_${layer}_RULE_${rule}_REASON}")
                    break()
                endif()
            endforeach()
        endforeach()
    endforeach()
endforeach()

if(SCANNED_FOLDERS)
    foreach(folder IN LISTS SCANNED_FOLDERS)
        file(GLOB_RECURSE found LIST_DIRECTORIES false "${SOURCE_ROOT}/${folder}/*.cpp" "${SOURCE_ROOT}/${folder}/*.h")
        foreach(file IN LISTS found)
            file(RELATIVE_PATH shown "${SOURCE_ROOT}" "${file}")
            set(skipped FALSE)
            foreach(unscanned IN LISTS UNSCANNED_FOLDERS)
                string(FIND "${shown}" "${unscanned}/" at)
                if(at EQUAL 0)
                    set(skipped TRUE)
                endif()
            endforeach()
            if(NOT skipped AND NOT file IN_LIST LISTED_FILES)
                list(APPEND refusals "${shown}: in no target's list of files; list it in its folder's CMakeLists.txt")
            endif()
        endforeach()
    endforeach()
endif()

list(LENGTH refusals count)
if(count GREATER 0)
    list(JOIN refusals "\n" text)
    message("${text}")
    message(FATAL_ERROR "${count} include(s) or file(s) break the layering")
endif()
message("The layering holds")
