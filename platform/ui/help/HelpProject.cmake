# Builds the Qt help project of one help file from its page sources, for
# qhelpgenerator to compile into "<NAME>.qch":
#
#   cmake -DSOURCE=data/help/merc15 -DNAME=merc15 -DSTAGE=<folder> -P HelpProject.cmake
#
# The pages (*.htm) and their pictures are copied into STAGE (only when they
# changed) beside the project file STAGE/<NAME>.qhp. The table of contents is the list
# of links of the page "index.htm", in its order; the keywords of the index are the
# links of the page "indice.htm", anchors included. Every page is a file of the help.
# The namespace "storesuite.help.<name>" and the virtual folder "<name>" make the pages'
# addresses "qthelp://storesuite.help.<name>/<name>/<page>".
cmake_minimum_required(VERSION 3.25)

foreach(var SOURCE NAME STAGE)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "HelpProject.cmake needs -D${var}=...")
    endif()
endforeach()

function(xml_escape out text)
    string(REPLACE "&" "&amp;" text "${text}")
    string(REPLACE "<" "&lt;" text "${text}")
    string(REPLACE ">" "&gt;" text "${text}")
    string(REPLACE "\"" "&quot;" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The links of a list page, as "href|text" items in page order; "%20" in an address is
# the blank of a page name.
function(page_links out page)
    file(READ "${SOURCE}/${page}" html)
    string(REGEX MATCHALL "<li><a href=\"[^\"]*\">[^<]*</a></li>" items "${html}")
    set(links "")
    foreach(item IN LISTS items)
        string(REGEX REPLACE "<li><a href=\"([^\"]*)\">([^<]*)</a></li>" "\\1" href "${item}")
        string(REGEX REPLACE "<li><a href=\"([^\"]*)\">([^<]*)</a></li>" "\\2" text "${item}")
        string(REPLACE "%20" " " href "${href}")
        xml_escape(href "${href}")
        xml_escape(text "${text}")
        list(APPEND links "${href}|${text}")
    endforeach()
    set(${out} "${links}" PARENT_SCOPE)
endfunction()

string(TOLOWER "${NAME}" lower)
file(MAKE_DIRECTORY "${STAGE}")
file(GLOB files RELATIVE "${SOURCE}" "${SOURCE}/*.htm" "${SOURCE}/*.png" "${SOURCE}/*.gif"
     "${SOURCE}/*.jpg" "${SOURCE}/*.css")
list(SORT files)
foreach(f IN LISTS files)
    file(COPY_FILE "${SOURCE}/${f}" "${STAGE}/${f}" ONLY_IF_DIFFERENT)
endforeach()

page_links(contents "index.htm")
page_links(keywords "indice.htm")

set(qhp "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<QtHelpProject version=\"1.0\">\n")
string(APPEND qhp "  <namespace>storesuite.help.${lower}</namespace>\n")
string(APPEND qhp "  <virtualFolder>${lower}</virtualFolder>\n")
string(APPEND qhp "  <filterSection>\n    <toc>\n")
string(APPEND qhp "      <section title=\"Contenido de la ayuda\" ref=\"index.htm\">\n")
foreach(link IN LISTS contents)
    string(REPLACE "|" ";" parts "${link}")
    list(GET parts 0 href)
    list(GET parts 1 text)
    string(APPEND qhp "        <section title=\"${text}\" ref=\"${href}\"/>\n")
endforeach()
string(APPEND qhp "      </section>\n    </toc>\n    <keywords>\n")
foreach(link IN LISTS keywords)
    string(REPLACE "|" ";" parts "${link}")
    list(GET parts 0 href)
    list(GET parts 1 text)
    string(APPEND qhp "      <keyword name=\"${text}\" ref=\"${href}\"/>\n")
endforeach()
string(APPEND qhp "    </keywords>\n    <files>\n")
foreach(f IN LISTS files)
    xml_escape(escaped "${f}")
    string(APPEND qhp "      <file>${escaped}</file>\n")
endforeach()
string(APPEND qhp "    </files>\n  </filterSection>\n</QtHelpProject>\n")

# Written only when it changed, so that an unchanged project is not compiled again.
set(project "${STAGE}/${NAME}.qhp")
set(old "")
if(EXISTS "${project}")
    file(READ "${project}" old)
endif()
if(NOT old STREQUAL qhp)
    file(WRITE "${project}" "${qhp}")
endif()
