# Build helpers shared by every module.
#
#   sa_add_library(NAME [SOURCES ...] [DEPS ...] [SHARED_OBJECTS])
#       A static library (without sources: headers only). It exports the parent of its
#       folder, so that its headers are included by module path ("tabledb/Table.h",
#       "settings/StoreAdminIni.h"). SHARED_OBJECTS: the sources are compiled once,
#       as a shared library wants them (hidden visibility), into the object library
#       NAME_objects, whose objects make the static library and, through
#       sa_add_shared(... OBJECTS_OF NAME), a deliverable shared library too.
#   sa_add_program(NAME SOURCES ... [DEPS ...] [GUI])
#       A program in build/bin.
#   sa_add_shared(NAME [SOURCES ...] [OBJECTS_OF LIBRARY] [DEPS ...])
#       A deliverable shared library libNAME.so in build/bin; OBJECTS_OF takes in the
#       objects of a library made with SHARED_OBJECTS rather than compiling its
#       sources again.
#   sa_add_test(NAME SOURCES ... [DEPS ...] [QT | GUI])
#       A GoogleTest executable in build/tests; each test runs as its own CTest entry
#       in a private home, runtime and temporary folder (see platform/testsupport).
#       QT: the tests run with a QApplication (widgets); GUI: with a QGuiApplication
#       (pictures, fonts, no widgets); neither: without an application object.
#       UNITY: the test files are compiled together (one translation unit per batch
#       of three files), which saves parsing and instantiating the same headers in
#       each; their file-local names must then differ from file to file. Batches of
#       three keep the largest test programs from becoming one long unit that the
#       other cores wait for.
#   sa_erp_runpath(TARGET)
#       RUNPATH $ORIGIN only and no build RPATH, for the ERP stack's shared objects.

function(sa_add_library name)
    cmake_parse_arguments(A "SHARED_OBJECTS" "" "SOURCES;DEPS" ${ARGN})
    cmake_path(GET CMAKE_CURRENT_SOURCE_DIR PARENT_PATH module_root)
    if(A_SOURCES AND A_SHARED_OBJECTS)
        set(objects ${name}_objects)
        add_library(${objects} OBJECT ${A_SOURCES})
        set_target_properties(${objects} PROPERTIES
            C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
        target_include_directories(${objects} PUBLIC ${module_root})
        if(A_DEPS)
            target_link_libraries(${objects} PUBLIC ${A_DEPS})
        endif()
        add_library(${name} STATIC $<TARGET_OBJECTS:${objects}>)
        set_target_properties(${name} PROPERTIES LINKER_LANGUAGE CXX)
        # No shared precompiled header: one built without hidden visibility would
        # give the shared library's inline functions default visibility, and export them.
        set(scope PUBLIC)
    elseif(A_SOURCES)
        add_library(${name} STATIC ${A_SOURCES})
        set(scope PUBLIC)
        set_property(GLOBAL APPEND PROPERTY SA_PCH_LIBRARIES ${name})
    else()
        add_library(${name} INTERFACE)  # headers only
        set(scope INTERFACE)
    endif()
    target_include_directories(${name} ${scope} ${module_root})
    if(A_DEPS)
        target_link_libraries(${name} ${scope} ${A_DEPS})
    endif()
    sa_register_layer(${name})
endfunction()

function(sa_add_program name)
    cmake_parse_arguments(A "GUI" "" "SOURCES;DEPS" ${ARGN})
    add_executable(${name} ${A_SOURCES})
    if(A_DEPS)
        target_link_libraries(${name} PRIVATE ${A_DEPS})
    endif()
endfunction()

function(sa_add_shared name)
    cmake_parse_arguments(A "" "OBJECTS_OF" "SOURCES;DEPS" ${ARGN})
    set(sources ${A_SOURCES})
    if(A_OBJECTS_OF)
        list(APPEND sources $<TARGET_OBJECTS:${A_OBJECTS_OF}_objects>)
    endif()
    add_library(${name} SHARED ${sources})
    set_target_properties(${name} PROPERTIES LINKER_LANGUAGE CXX
        C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    # Its own sources and its users include its headers by module path.
    cmake_path(GET CMAKE_CURRENT_SOURCE_DIR PARENT_PATH module_root)
    target_include_directories(${name} PUBLIC ${module_root})
    if(A_DEPS)
        target_link_libraries(${name} PRIVATE ${A_DEPS})
    endif()
    sa_register_layer(${name})
endfunction()

function(sa_erp_runpath target)
    set_target_properties(${target} PROPERTIES
        SKIP_BUILD_RPATH OFF
        BUILD_WITH_INSTALL_RPATH ON
        INSTALL_RPATH "$ORIGIN")
    target_link_options(${target} PRIVATE "LINKER:--enable-new-dtags")
endfunction()

# ONE_PROCESS: the program's tests run as one CTest entry, in one process, for tests
# that share something costly to start (a database server).
function(sa_add_test name)
    cmake_parse_arguments(A "QT;GUI;UNITY;ONE_PROCESS" "" "SOURCES;DEPS" ${ARGN})
    add_executable(${name} ${A_SOURCES})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${SA_TEST_DIR})
    target_link_options(${name} PRIVATE ${SA_TEST_LINK_OPTIONS})
    if(A_UNITY)
        # A test file read into the batch's file counts as a header for GCC, which then
        # warns about fixtures in its anonymous namespace: in one program they are fine.
        set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 3)
        if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
            target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
        endif()
    endif()
    set_property(GLOBAL APPEND PROPERTY SA_PCH_TESTS ${name})
    if(A_QT)
        target_link_libraries(${name} PRIVATE testsupport_qt_main)
    elseif(A_GUI)
        target_link_libraries(${name} PRIVATE testsupport_gui_main)
    else()
        target_link_libraries(${name} PRIVATE testsupport_main)
    endif()
    if(A_DEPS)
        target_link_libraries(${name} PRIVATE ${A_DEPS})
    endif()
    if(A_ONE_PROCESS)
        add_test(NAME ${name} COMMAND ${name})
        set_tests_properties(${name} PROPERTIES
            ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
            FIXTURES_REQUIRED bin_guard
            TIMEOUT 300)
        return()
    endif()
    gtest_discover_tests(${name}
        DISCOVERY_TIMEOUT 60
        PROPERTIES
            ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
            FIXTURES_REQUIRED bin_guard
            TIMEOUT 300)
endfunction()

# build/bin must come out of the tests exactly as it went in: a snapshot of its
# names, sizes and times is taken before the first test and compared after the last.
function(sa_add_bin_guard)
    set(snapshot ${CMAKE_BINARY_DIR}/bin-guard.txt)
    add_test(NAME bin_guard_take
        COMMAND ${CMAKE_COMMAND} -DMODE=take -DDIR=${SA_BIN_DIR} -DSNAPSHOT=${snapshot}
                -P ${CMAKE_SOURCE_DIR}/cmake/BinGuard.cmake)
    add_test(NAME bin_guard_check
        COMMAND ${CMAKE_COMMAND} -DMODE=check -DDIR=${SA_BIN_DIR} -DSNAPSHOT=${snapshot}
                -P ${CMAKE_SOURCE_DIR}/cmake/BinGuard.cmake)
    set_tests_properties(bin_guard_take PROPERTIES FIXTURES_SETUP bin_guard)
    set_tests_properties(bin_guard_check PROPERTIES FIXTURES_CLEANUP bin_guard)
endfunction()

# Fails the configuration when a program or shared library that lands in build/bin
# (benchmarks aside) is not among the dependencies of `target`: an installation takes
# everything there, so the target that builds what the demo runs must build it too.
function(sa_check_demo_targets target)
    get_target_property(listed ${target} MANUALLY_ADDED_DEPENDENCIES)
    sa_all_targets(${CMAKE_SOURCE_DIR} everything)
    foreach(t IN LISTS everything)
        get_target_property(type ${t} TYPE)
        if(NOT type MATCHES "^(EXECUTABLE|SHARED_LIBRARY)$" OR t MATCHES "^bench_")
            continue()
        endif()
        if(type STREQUAL "EXECUTABLE")
            get_target_property(dir ${t} RUNTIME_OUTPUT_DIRECTORY)
        else()
            get_target_property(dir ${t} LIBRARY_OUTPUT_DIRECTORY)
        endif()
        if(dir STREQUAL SA_BIN_DIR AND NOT t IN_LIST listed)
            message(FATAL_ERROR "${t} lands in build/bin but is not built by ${target}: "
                                "add it to SA_DEMO_TARGETS in CMakeLists.txt")
        endif()
    endforeach()
endfunction()

# Adds every child folder of the current folder that holds a CMakeLists.txt, and has
# CMake run again when a child folder appears. Targets may refer to each other in any
# order, so the order of folders does not matter.
function(sa_add_subdirectories)
    file(GLOB children LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
    list(SORT children)
    foreach(child IN LISTS children)
        if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
            add_subdirectory(${child})
        endif()
    endforeach()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR})
endfunction()

# sa_add_verinfo(TARGET VERSION ...): a version block in the ELF section ".verinfo".
include(${CMAKE_CURRENT_LIST_DIR}/Verinfo.cmake)
# The one-way layers, checked when the configuration ends, and the precompiled
# headers, given out then.
include(${CMAKE_CURRENT_LIST_DIR}/Layers.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/Precompiled.cmake)
