# The layer check of cmake/Layers.cmake, run on a tiny project in a temporary folder:
# each case configures the project with some links and expects the configuration to
# pass, or to fail naming the offending link.
#
#   cmake -DSUITE_CMAKE=<source>/cmake/StoreSuite.cmake -P LayerCheckTest.cmake

if(NOT SUITE_CMAKE)
    message(FATAL_ERROR "SUITE_CMAKE is not set")
endif()

execute_process(COMMAND mktemp -d OUTPUT_VARIABLE work OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "no temporary folder")
endif()

# platform/low (layer 0), platform/gui (layer 0, links the Widgets stand-in),
# storeadmin/base/settings (2), storeadmin/data/model (3), storeadmin/shell/window (4),
# storeadmin/data/model/tests (test support). The links of each case come from LINKS_*.
file(WRITE ${work}/CMakeLists.txt [=[
cmake_minimum_required(VERSION 3.25)
project(LayerCheck CXX)
include(${SUITE_CMAKE})
# A stand-in for Qt Widgets, so that the check runs without Qt.
add_library(Qt6::Widgets INTERFACE IMPORTED)
foreach(folder platform/low platform/gui storeadmin/base/settings storeadmin/data/model
               storeadmin/shell/window storeadmin/data/model/tests)
    add_subdirectory(${folder})
endforeach()
]=])
foreach(lib low gui settings model window modeltests)
    if(lib STREQUAL "low")
        set(folder platform/low)
    elseif(lib STREQUAL "gui")
        set(folder platform/gui)
    elseif(lib STREQUAL "settings")
        set(folder storeadmin/base/settings)
    elseif(lib STREQUAL "model")
        set(folder storeadmin/data/model)
    elseif(lib STREQUAL "window")
        set(folder storeadmin/shell/window)
    else()
        set(folder storeadmin/data/model/tests)
    endif()
    file(WRITE ${work}/${folder}/${lib}.cpp "int ${lib}_value() { return 1; }\n")
    file(WRITE ${work}/${folder}/CMakeLists.txt
        "sa_add_library(${lib} SOURCES ${lib}.cpp DEPS \${LINKS_${lib}})\n")
endforeach()

set(failures "")

# configure(NAME EXPECT pass|fail [MESSAGE regex] LINKS lib=dep,dep ...)
function(configure name)
    cmake_parse_arguments(A "" "EXPECT;MESSAGE" "LINKS" ${ARGN})
    set(defines "-DSUITE_CMAKE=${SUITE_CMAKE}")
    foreach(lib low gui settings model window modeltests)
        set(links "")
        foreach(link IN LISTS A_LINKS)
            if(link MATCHES "^${lib}=(.*)$")
                string(REPLACE "," ";" links "${CMAKE_MATCH_1}")
            endif()
        endforeach()
        list(APPEND defines "-DLINKS_${lib}=${links}")
    endforeach()
    execute_process(
        COMMAND ${CMAKE_COMMAND} -S ${work} -B ${work}/build ${defines}
        RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    set(text "${out}${err}")
    string(REGEX REPLACE "[ \n]+" " " flat "${text}")
    set(problem "")
    if(A_EXPECT STREQUAL "pass" AND NOT rc EQUAL 0)
        set(problem "expected to pass, failed:\n${text}")
    elseif(A_EXPECT STREQUAL "fail")
        if(rc EQUAL 0)
            set(problem "expected to fail, passed")
        elseif(NOT flat MATCHES "Layer check failed")
            set(problem "failed for another reason:\n${text}")
        elseif(A_MESSAGE AND NOT flat MATCHES "${A_MESSAGE}")
            set(problem "the message does not match \"${A_MESSAGE}\":\n${text}")
        endif()
    endif()
    if(problem)
        set(failures "${failures}\n[${name}] ${problem}" PARENT_SCOPE)
    else()
        message(STATUS "[${name}] as expected")
    endif()
endfunction()

configure(right_links EXPECT pass
    LINKS gui=low,Qt6::Widgets settings=low model=settings,low window=model,gui,Qt6::Widgets
          modeltests=model,gui)
configure(platform_links_data EXPECT fail
    MESSAGE "low \\(platform/low, layer 0 platform\\) links model \\(storeadmin/data/model, layer 3 data\\)"
    LINKS low=model)
configure(base_links_data EXPECT fail
    MESSAGE "settings \\(storeadmin/base/settings, layer 2 shared units\\) links model"
    LINKS model=low settings=model)
configure(data_links_window EXPECT fail
    MESSAGE "model \\(storeadmin/data/model, layer 3 data\\) links window"
    LINKS model=window)
configure(base_links_widgets EXPECT fail
    MESSAGE "settings \\(storeadmin/base/settings\\) links Qt6::Widgets: settings -> Qt6::Widgets"
    LINKS settings=Qt6::Widgets)
configure(data_links_widgets_through_platform EXPECT fail
    MESSAGE "model \\(storeadmin/data/model\\) links Qt6::Widgets: model -> gui -> Qt6::Widgets"
    LINKS gui=Qt6::Widgets model=gui)
configure(right_again EXPECT pass LINKS model=low)

file(REMOVE_RECURSE ${work})
if(failures)
    message(FATAL_ERROR "Layer check cases went wrong:${failures}")
endif()
