# choralis_embedded_resources(<target>): a static library with the editor's embedded resources in the
# namespace ChoralisResources (header "ChoralisResources.h"): the icon font and the two text faces,
# taken at build time from Debian's font packages, and our own drawings from resources/images (the
# steel texture and wave, the maker's logo, the undo arrow, the menu symbol, the about box's logo
# waves and the drawings of the equaliser's five band switches).

set(CHORALIS_ICON_FONT "/usr/share/fonts/truetype/font-awesome/fontawesome-webfont.ttf"
    CACHE FILEPATH "FontAwesome 4.7 icon font (Debian package fonts-font-awesome)")
set(CHORALIS_ROBOTO_FOLDER "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF"
    CACHE PATH "Folder of the Roboto TrueType faces (Debian package fonts-roboto-unhinted)")

# The embedded faces are checked with FreeType itself before the framework reads them.
find_package(PkgConfig REQUIRED)
pkg_check_modules(CHORALIS_FREETYPE REQUIRED IMPORTED_TARGET freetype2)

function(choralis_embedded_resources target)
    set(fonts
        "${CHORALIS_ICON_FONT}|fonts-font-awesome"
        "${CHORALIS_ROBOTO_FOLDER}/Roboto-Regular.ttf|fonts-roboto-unhinted"
        "${CHORALIS_ROBOTO_FOLDER}/Roboto-Bold.ttf|fonts-roboto-unhinted")
    set(files)
    foreach(entry IN LISTS fonts)
        string(REPLACE "|" ";" entry "${entry}")
        list(GET entry 0 file)
        list(GET entry 1 package)
        if(NOT EXISTS "${file}")
            message(FATAL_ERROR "The font file ${file} is missing: install the Debian package "
                "${package} (scripts/install-deps does), or point CHORALIS_ICON_FONT or "
                "CHORALIS_ROBOTO_FOLDER at the font.")
        endif()
        list(APPEND files "${file}")
    endforeach()
    list(APPEND files
        "${PROJECT_SOURCE_DIR}/resources/images/steel-texture.jpg"
        "${PROJECT_SOURCE_DIR}/resources/images/wave.svg"
        "${PROJECT_SOURCE_DIR}/resources/images/velk-logo.svg"
        "${PROJECT_SOURCE_DIR}/resources/images/undo-arrow.svg"
        "${PROJECT_SOURCE_DIR}/resources/images/menu.svg"
        "${PROJECT_SOURCE_DIR}/resources/images/about-logo.svg"
        "${PROJECT_SOURCE_DIR}/resources/images/band-low-cut.svg"
        "${PROJECT_SOURCE_DIR}/resources/images/band-low-shelf.svg"
        "${PROJECT_SOURCE_DIR}/resources/images/band-peak.svg"
        "${PROJECT_SOURCE_DIR}/resources/images/band-high-shelf.svg"
        "${PROJECT_SOURCE_DIR}/resources/images/band-high-cut.svg")

    juce_add_binary_data(${target} NAMESPACE ChoralisResources HEADER_NAME ChoralisResources.h
        SOURCES ${files})
    # JUCE's step depends only on its list of inputs; a changed input must rebuild the data too.
    add_custom_command(OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/juce_binarydata_${target}/JuceLibraryCode/BinaryData1.cpp"
        APPEND DEPENDS ${files})
endfunction()
