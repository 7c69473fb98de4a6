# Installs the built tree into a fresh temporary prefix, then configures, builds and runs the consumer
# project against that prefix alone. Fails on the first step that fails, showing its output.
#   cmake -DBUILD_DIR=<tree's build> -DCONSUMER_DIR=<consumer sources> -DWORK_DIR=<scratch folder>
#         -DGENERATOR=<generator> -DCXX_COMPILER=<compiler> -DBUILD_TYPE=<config> [-DLAUNCHER=<compiler launcher>]
#         [-DEXTRA_FLAGS=<compile and link flags>] [-DWITH_HOST_ADAPTER=ON] -P RunConsumer.cmake
cmake_minimum_required(VERSION 3.25)
foreach(variable BUILD_DIR CONSUMER_DIR WORK_DIR GENERATOR CXX_COMPILER)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "${variable} is not set")
    endif()
endforeach()

# A folder of its own for each run, so that runs of the suite side by side do not meet.
string(RANDOM LENGTH 8 run)
set(work "${WORK_DIR}/${run}")
set(prefix "${work}/prefix")
file(REMOVE_RECURSE "${work}")
file(MAKE_DIRECTORY "${work}")

function(run_step name)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${name} failed (${result}):\n${output}")
    endif()
    set(step_output "${output}" PARENT_SCOPE)
endfunction()

set(config_arguments)
if(BUILD_TYPE)
    list(APPEND config_arguments --config "${BUILD_TYPE}")
endif()
run_step("Installing" "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}" ${config_arguments})

set(configure_arguments
    -S "${CONSUMER_DIR}" -B "${work}/build" -G "${GENERATOR}"
    "-DCMAKE_PREFIX_PATH=${prefix}"
    "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}"
    "-DCMAKE_BUILD_TYPE=${BUILD_TYPE}"
    # Only the temporary prefix may provide the package, not a copy installed on the machine.
    -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
    -DCMAKE_FIND_USE_SYSTEM_PACKAGE_REGISTRY=OFF)
if(WITH_HOST_ADAPTER)
    list(APPEND configure_arguments -DWITH_HOST_ADAPTER=ON)
endif()
if(LAUNCHER)
    list(APPEND configure_arguments "-DCMAKE_CXX_COMPILER_LAUNCHER=${LAUNCHER}")
endif()
if(EXTRA_FLAGS)
    list(APPEND configure_arguments "-DCMAKE_CXX_FLAGS=${EXTRA_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${EXTRA_FLAGS}")
endif()
run_step("Configuring the consumer" "${CMAKE_COMMAND}" ${configure_arguments})
run_step("Building the consumer" "${CMAKE_COMMAND}" --build "${work}/build")
run_step("Running the consumer" "${work}/build/MeshFingerprint")
# The cube's fingerprint: vertices/polygons/topology hash/position hash.
if(NOT step_output MATCHES "^8/6/[0-9a-f]+/[0-9a-f]+\n$")
    message(FATAL_ERROR "The consumer printed no fingerprint of the cube:\n${step_output}")
endif()
message("${step_output}")
run_step("Running the assistant core's consumer" "${work}/build/AssistantKey" "${work}")
message("${step_output}")
if(WITH_HOST_ADAPTER)
    run_step("Running the host adapter's consumer" "${work}/build/HostBox")
    # The box from (0, 1, 2) to (2, 5, 8): centre and size.
    if(NOT step_output STREQUAL "1 3 5 / 2 4 6\n")
        message(FATAL_ERROR "The host adapter's consumer printed a wrong box:\n${step_output}")
    endif()
    message("${step_output}")
endif()

file(REMOVE_RECURSE "${work}")
