# Precompiled headers, shared by every target of a kind.
#
# Parsing Qt's and GoogleTest's headers is most of the work of compiling a short file.
# A few host targets each build one precompiled header; once every module has been
# added, each library (sa_add_library) and test program (sa_add_test) reuses the one
# that fits what it links:
#
#   sa_pch_lib_core / _widgets        libraries linking Qt Core (or Gui) / Widgets
#   sa_pch_test_plain                 tests without Qt: std + GoogleTest
#   sa_pch_test_core / _widgets       tests linking Qt Core (or Gui) / Widgets
#
# Each holds the standard library's common headers, GoogleTest's for tests, and the
# most used headers of Qt Core, or of Qt Core, Gui and Widgets. (Qt's Widgets headers
# ask whether QT_WIDGETS_LIB is defined, so a target without Widgets cannot use a
# header built with it; the few targets with Gui alone share Core's.) A library without Qt (the ERP stack,
# wincore, pe) takes none: its files are short and include little. A reused header
# must be built with the flags of its users (Qt's module macros, position-independent
# code), hence one host per kind, test hosts being programs.
# SA_PRECOMPILED_HEADERS=OFF turns all of this off (e.g. to check that every file
# includes what it uses).

option(SA_PRECOMPILED_HEADERS "Share precompiled headers between targets" ON)

set(SA_PCH_STD
    <algorithm> <cstdint> <filesystem> <functional> <map> <memory> <optional> <stdexcept>
    <string> <string_view> <utility> <vector>)
set(SA_PCH_GTEST <gtest/gtest.h>)
set(SA_PCH_QT_CORE
    <QByteArray> <QCoreApplication> <QDateTime> <QDir> <QFile> <QFileInfo> <QList>
    <QObject> <QString> <QStringList> <QVariant>)
set(SA_PCH_QT_GUI <QColor> <QFont> <QIcon> <QImage> <QPixmap>)
set(SA_PCH_QT_WIDGETS
    <QAction> <QApplication> <QDialog> <QHBoxLayout> <QLabel> <QLineEdit> <QPushButton>
    <QVBoxLayout> <QWidget>)

# Test programs are linked by lld when it is there: they are the most links of a
# build, and none of them is delivered.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld SA_HAVE_LLD)
if(SA_HAVE_LLD)
    set(SA_TEST_LINK_OPTIONS -fuse-ld=lld)
else()
    set(SA_TEST_LINK_OPTIONS "")
endif()

function(sa_pch_host name)
    cmake_parse_arguments(A "TEST" "" "LINKS;HEADERS" ${ARGN})
    # A test host is a program, as its users are (position-independent executable
    # code rather than a library's).
    set(source ${CMAKE_BINARY_DIR}/pch/${name}.cpp)
    set(text "// Host of a shared precompiled header (cmake/Precompiled.cmake).\n")
    if(A_TEST)
        string(APPEND text "int main() { return 0; }\n")
    endif()
    file(CONFIGURE OUTPUT ${source} CONTENT "${text}")
    if(A_TEST)
        add_executable(${name} EXCLUDE_FROM_ALL ${source})
        target_link_options(${name} PRIVATE ${SA_TEST_LINK_OPTIONS})
        # Beside the tests, never among the programs an installation takes.
        set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${SA_TEST_DIR})
    else()
        add_library(${name} STATIC EXCLUDE_FROM_ALL ${source})
    endif()
    target_link_libraries(${name} PRIVATE ${A_LINKS})
    target_precompile_headers(${name} PRIVATE ${A_HEADERS})
endfunction()

# Called at the end of the configuration, with the targets of sa_add_library and
# sa_add_test.
function(sa_assign_precompiled_headers)
    if(NOT SA_PRECOMPILED_HEADERS OR NOT TARGET Qt6::Widgets OR NOT TARGET GTest::gtest)
        return()
    endif()
    set(core ${SA_PCH_STD} ${SA_PCH_QT_CORE})
    set(widgets ${core} ${SA_PCH_QT_GUI} ${SA_PCH_QT_WIDGETS})
    sa_pch_host(sa_pch_lib_core LINKS Qt6::Core HEADERS ${core})
    sa_pch_host(sa_pch_lib_widgets LINKS Qt6::Widgets HEADERS ${widgets})
    sa_pch_host(sa_pch_test_plain TEST LINKS GTest::gtest HEADERS ${SA_PCH_STD} ${SA_PCH_GTEST})
    sa_pch_host(sa_pch_test_core TEST LINKS GTest::gtest Qt6::Core HEADERS ${SA_PCH_GTEST} ${core})
    sa_pch_host(sa_pch_test_widgets TEST LINKS GTest::gtest Qt6::Widgets
        HEADERS ${SA_PCH_GTEST} ${widgets})

    get_property(libraries GLOBAL PROPERTY SA_PCH_LIBRARIES)
    get_property(tests GLOBAL PROPERTY SA_PCH_TESTS)
    # The other programs and static libraries of the build (programs, test helpers,
    # test mains) share a library's header when they link Qt: Qt makes all its users
    # position-independent code alike.
    sa_all_targets(${CMAKE_SOURCE_DIR} everything)
    foreach(target IN LISTS everything)
        get_target_property(type ${target} TYPE)
        if(target MATCHES "^sa_pch_" OR target IN_LIST tests OR target IN_LIST libraries OR
           NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY)$")
            continue()
        endif()
        get_target_property(own ${target} PRECOMPILE_HEADERS)
        get_target_property(reused ${target} PRECOMPILE_HEADERS_REUSE_FROM)
        if(NOT own AND NOT reused)
            list(APPEND libraries ${target})
        endif()
    endforeach()
    foreach(target IN LISTS libraries tests)
        sa_linked_closure(${target} closure)
        set(qt "")
        if("Qt6::Widgets" IN_LIST closure)
            set(qt widgets)
        elseif("Qt6::Core" IN_LIST closure)
            set(qt core)
        endif()
        if(target IN_LIST tests)
            if(qt)
                set(host sa_pch_test_${qt})
            else()
                set(host sa_pch_test_plain)
            endif()
        elseif(qt)
            set(host sa_pch_lib_${qt})
        else()
            continue()
        endif()
        # Clang refuses a header precompiled with another default visibility (GCC
        # takes it): there a target that hides its symbols builds without one.
        get_target_property(visibility ${target} CXX_VISIBILITY_PRESET)
        if(CMAKE_CXX_COMPILER_ID MATCHES "Clang" AND visibility STREQUAL "hidden")
            continue()
        endif()
        target_precompile_headers(${target} REUSE_FROM ${host})
        # GCC loses the system-header status of code that comes from a precompiled
        # header, and then reports libstdc++'s own inlined string copies (its known
        # false positives of these three warnings, hidden elsewhere as system
        # code). A build with SA_PRECOMPILED_HEADERS=OFF keeps them for our code.
        if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
            target_compile_options(${target} PRIVATE
                -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread)
        endif()
    endforeach()
endfunction()

# Every target `target` links, directly or through others (aliases resolved).
function(sa_linked_closure target out)
    set(queue ${target})
    set(seen "")
    while(queue)
        list(POP_FRONT queue current)
        if(current STREQUAL target)
            sa_direct_links(${current} next)
        else()
            get_target_property(interface ${current} INTERFACE_LINK_LIBRARIES)
            if(NOT interface)
                set(interface "")
            endif()
            sa_link_targets("${interface}" next)
        endif()
        foreach(n IN LISTS next)
            if(NOT n IN_LIST seen)
                list(APPEND seen ${n})
                list(APPEND queue ${n})
            endif()
        endforeach()
    endwhile()
    set(${out} ${seen} PARENT_SCOPE)
endfunction()

# Every target defined in `dir` and the folders below it.
function(sa_all_targets dir out)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(children DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(child IN LISTS children)
        sa_all_targets(${child} below)
        list(APPEND targets ${below})
    endforeach()
    set(${out} ${targets} PARENT_SCOPE)
endfunction()
