# The one-way layers of the suite, checked once every module has been added.
#
# Each library made by sa_add_library or sa_add_shared takes the layer of its folder
# (relative to the source root):
#
#   0  platform/*                                   our platform services
#   1  erpfiles, erplink/*, outside/*               the ERP stack and its stand-ins
#   2  changelog, storeadmin/base/*                 shared units of the programs
#   3  storedb/*, storeadmin/data/*                 databases and data modules
#   4  storeadmin/shell/*, storeadmin/content/*,    windows of the programs
#      erpsync*, websync*, launcher/*
#   5  tools/*, bench/* and anything else           tools, benchmarks, programs
#
# A library links only libraries of its own layer or a lower one. A library of
# storeadmin/base or storeadmin/data links no Qt6::Widgets, neither directly nor
# through another library. Libraries in a tests folder (test support) and test
# programs stand outside the rule. A break fails the configuration with a
# FATAL_ERROR naming the link.

set(SA_LAYER_NAMES "platform" "ERP stack" "shared units" "data" "windows" "tools and programs")

# The layer of a folder, and whether its libraries are barred from Qt Widgets.
function(sa_layer_of dir out_layer out_no_widgets)
    cmake_path(RELATIVE_PATH dir BASE_DIRECTORY ${CMAKE_SOURCE_DIR} OUTPUT_VARIABLE rel)
    set(no_widgets FALSE)
    if(rel MATCHES "^platform(/|$)")
        set(layer 0)
    elseif(rel MATCHES "^(erpfiles|erplink|outside)(/|$)")
        set(layer 1)
    elseif(rel MATCHES "^storeadmin/base(/|$)")
        set(layer 2)
        set(no_widgets TRUE)
    elseif(rel MATCHES "^changelog(/|$)")
        set(layer 2)
    elseif(rel MATCHES "^storeadmin/data(/|$)")
        set(layer 3)
        set(no_widgets TRUE)
    elseif(rel MATCHES "^storedb(/|$)")
        set(layer 3)
    elseif(rel MATCHES "^(storeadmin/shell|storeadmin/content|erpsync|websync|launcher)(/|$)")
        set(layer 4)
    else()
        set(layer 5)
    endif()
    set(${out_layer} ${layer} PARENT_SCOPE)
    set(${out_no_widgets} ${no_widgets} PARENT_SCOPE)
endfunction()

# Called by sa_add_library and sa_add_shared for each library they make.
function(sa_register_layer name)
    if(CMAKE_CURRENT_SOURCE_DIR MATCHES "/tests(/|$)")
        return()
    endif()
    sa_layer_of(${CMAKE_CURRENT_SOURCE_DIR} layer no_widgets)
    cmake_path(RELATIVE_PATH CMAKE_CURRENT_SOURCE_DIR BASE_DIRECTORY ${CMAKE_SOURCE_DIR}
        OUTPUT_VARIABLE folder)
    set_target_properties(${name} PROPERTIES
        SA_LAYER ${layer} SA_NO_WIDGETS ${no_widgets} SA_FOLDER "${folder}")
    set_property(GLOBAL APPEND PROPERTY SA_LAYERED_TARGETS ${name})
endfunction()

# The targets named by a list of link items: generator expressions that only wrap a
# name ($<LINK_ONLY:x>, $<LINK_LIBRARY:FEATURE,x>) are opened, other expressions,
# directory markers and plain files or flags are left out, aliases resolved.
function(sa_link_targets items out)
    set(result)
    foreach(item IN LISTS items)
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
        string(REGEX REPLACE "^\\$<LINK_LIBRARY:[A-Za-z_]+,(.*)>$" "\\1" item "${item}")
        if(item MATCHES "^::@" OR item MATCHES "\\$<" OR NOT TARGET "${item}")
            continue()
        endif()
        get_target_property(aliased ${item} ALIASED_TARGET)
        if(aliased)
            set(item ${aliased})
        endif()
        list(APPEND result ${item})
    endforeach()
    set(${out} ${result} PARENT_SCOPE)
endfunction()

function(sa_direct_links target out)
    get_target_property(links ${target} LINK_LIBRARIES)
    get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
    set(items)
    if(links)
        list(APPEND items ${links})
    endif()
    if(interface)
        list(APPEND items ${interface})
    endif()
    sa_link_targets("${items}" targets)
    list(REMOVE_DUPLICATES targets)
    set(${out} ${targets} PARENT_SCOPE)
endfunction()

# The chain "a -> b -> Qt6::Widgets" by which `target` reaches Qt Widgets, or empty.
function(sa_widgets_path target out)
    set(queue ${target})
    set(seen ${target})
    set(found "")
    while(queue)
        list(POP_FRONT queue current)
        if(current STREQUAL "Qt6::Widgets")
            set(found ${current})
            break()
        endif()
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
                string(MAKE_C_IDENTIFIER "${n}" key)
                set(parent_of_${key} ${current})
            endif()
        endforeach()
    endwhile()
    set(chain "")
    while(found)
        list(PREPEND chain ${found})
        string(MAKE_C_IDENTIFIER "${found}" key)
        set(found "${parent_of_${key}}")
    endwhile()
    list(JOIN chain " -> " text)
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(sa_check_layers)
    get_property(targets GLOBAL PROPERTY SA_LAYERED_TARGETS)
    set(errors "")
    foreach(target IN LISTS targets)
        get_target_property(layer ${target} SA_LAYER)
        get_target_property(folder ${target} SA_FOLDER)
        list(GET SA_LAYER_NAMES ${layer} layer_name)
        sa_direct_links(${target} deps)
        foreach(dep IN LISTS deps)
            get_target_property(dep_layer ${dep} SA_LAYER)
            if(NOT dep_layer STREQUAL "dep_layer-NOTFOUND" AND dep_layer GREATER layer)
                get_target_property(dep_folder ${dep} SA_FOLDER)
                list(GET SA_LAYER_NAMES ${dep_layer} dep_layer_name)
                string(APPEND errors
                    "  ${target} (${folder}, layer ${layer} ${layer_name}) links ${dep} "
                    "(${dep_folder}, layer ${dep_layer} ${dep_layer_name}): a library may "
                    "link only libraries of its own layer or a lower one.\n")
            endif()
        endforeach()
        get_target_property(no_widgets ${target} SA_NO_WIDGETS)
        if(no_widgets)
            sa_widgets_path(${target} chain)
            if(chain)
                string(APPEND errors
                    "  ${target} (${folder}) links Qt6::Widgets: ${chain}; the libraries "
                    "of storeadmin/base and storeadmin/data stay free of Widgets.\n")
            endif()
        endif()
    endforeach()
    if(errors)
        message(FATAL_ERROR "Layer check failed:\n${errors}"
            "See the layers in cmake/Layers.cmake and CONTRIBUTING.md.")
    endif()
endfunction()

# Run the check when the top-level folder (every module added) is done; then give
# out the precompiled headers (Precompiled.cmake).
function(sa_finish_configuration)
    sa_check_layers()
    if(COMMAND sa_assign_precompiled_headers)
        sa_assign_precompiled_headers()
    endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL sa_finish_configuration)
