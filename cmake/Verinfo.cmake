# sa_add_verinfo(TARGET VERSION a.b.c.d [PRODUCT_VERSION a.b.c.d] [PRODUCT text]
#                [DESCRIPTION text] [COMPANY text] [ORIGINAL_FILENAME name]
#                [BLOCK 080A04E4])
#     Gives a program or shared library its version: at build time sa_verinfo_gen
#     (platform/pe) writes a VS_VERSIONINFO block, the same bytes as a Windows
#     version resource, into a generated source whose array lies in the ELF section
#     ".verinfo"; the target compiles it in. sa::pe::readFileVersion reads it back.
#     The string table (default block "080A04E4") holds FileVersion and
#     ProductVersion, and ProductName, FileDescription, CompanyName, InternalName
#     (the target's name) and OriginalFilename (the file's name) when known.
function(sa_add_verinfo target)
    cmake_parse_arguments(A ""
        "VERSION;PRODUCT_VERSION;PRODUCT;DESCRIPTION;COMPANY;ORIGINAL_FILENAME;BLOCK" "" ${ARGN})
    if(NOT A_VERSION)
        message(FATAL_ERROR "sa_add_verinfo(${target}): VERSION is required")
    endif()
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "SHARED_LIBRARY" OR type STREQUAL "MODULE_LIBRARY")
        set(kind dll)
    elseif(type STREQUAL "EXECUTABLE")
        set(kind app)
    else()
        message(FATAL_ERROR "sa_add_verinfo(${target}): only programs and shared libraries")
    endif()
    if(NOT A_ORIGINAL_FILENAME)
        get_target_property(name ${target} OUTPUT_NAME)
        if(NOT name)
            set(name ${target})
        endif()
        if(kind STREQUAL "dll")
            set(name ${CMAKE_SHARED_LIBRARY_PREFIX}${name}${CMAKE_SHARED_LIBRARY_SUFFIX})
        endif()
        set(A_ORIGINAL_FILENAME ${name})
    endif()
    if(NOT A_BLOCK)
        set(A_BLOCK 080A04E4)
    endif()
    set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}.verinfo.cpp)
    add_custom_command(OUTPUT ${out}
        COMMAND sa_verinfo_gen --out ${out} --version ${A_VERSION}
            --product-version "${A_PRODUCT_VERSION}" --product "${A_PRODUCT}"
            --description "${A_DESCRIPTION}" --company "${A_COMPANY}"
            --internal-name ${target} --original-filename ${A_ORIGINAL_FILENAME}
            --type ${kind} --block ${A_BLOCK}
        DEPENDS sa_verinfo_gen
        COMMENT "Version block of ${target}"
        VERBATIM)
    target_sources(${target} PRIVATE ${out})
endfunction()
