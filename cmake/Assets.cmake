# Build-time assets compiled into the program: fonts, icons, the plug-in
# archive and the empty-stage animation sheet.

set(QM_FONT_DIR /usr/share/fonts/truetype/open-sans)
set(QM_FONTS
    ${QM_FONT_DIR}/OpenSans-Regular.ttf
    ${QM_FONT_DIR}/OpenSans-Bold.ttf
    ${QM_FONT_DIR}/OpenSans-BoldItalic.ttf)

set(QM_ICON_DIR ${CMAKE_SOURCE_DIR}/node_modules/@fortawesome/fontawesome-free/svgs/solid)
set(QM_ICON_NAMES
    chevron-circle-down chevron-circle-left chevron-circle-right plus-circle
    eye-slash eye unlock lock times-circle file-image heart info-circle
    hand-paper magnet save search expand unlink link undo)
if(NOT EXISTS ${QM_ICON_DIR})
    message(FATAL_ERROR "The icon set is missing: run 'npm ci' in ${CMAKE_SOURCE_DIR} (./run.sh does it).")
endif()
set(QM_ICONS)
foreach(icon IN LISTS QM_ICON_NAMES)
    list(APPEND QM_ICONS ${QM_ICON_DIR}/${icon}.svg)
endforeach()

set(QM_GEN_DIR ${CMAKE_BINARY_DIR}/generated-assets)
file(MAKE_DIRECTORY ${QM_GEN_DIR})

# Companion plug-in archive, zipped from our placeholder bundles.
set(QM_PLUGIN_SRC ${CMAKE_SOURCE_DIR}/assets/plugins)
set(QM_PLUGIN_ZIP ${QM_GEN_DIR}/QuillmerePlugins.zip)
file(GLOB_RECURSE QM_PLUGIN_FILES LIST_DIRECTORIES false CONFIGURE_DEPENDS ${QM_PLUGIN_SRC}/*)
set(QM_ZIP_COMMAND ${CMAKE_COMMAND} -E tar cf ${QM_PLUGIN_ZIP} --format=zip MacV7 __MACOSX)
if(NOT EXISTS ${QM_PLUGIN_ZIP})
    execute_process(COMMAND ${QM_ZIP_COMMAND} WORKING_DIRECTORY ${QM_PLUGIN_SRC} COMMAND_ERROR_IS_FATAL ANY)
endif()
add_custom_command(OUTPUT ${QM_PLUGIN_ZIP}
    COMMAND ${QM_ZIP_COMMAND}
    WORKING_DIRECTORY ${QM_PLUGIN_SRC}
    DEPENDS ${QM_PLUGIN_FILES}
    VERBATIM)

# Empty-stage animation sheet, drawn by our own generator.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(QM_SHEET ${QM_GEN_DIR}/FlipSheet.png)
set(QM_SHEET_TOOL ${CMAKE_SOURCE_DIR}/tools/make_flip_sheet.py)
if(NOT EXISTS ${QM_SHEET})
    execute_process(COMMAND ${Python3_EXECUTABLE} ${QM_SHEET_TOOL} ${QM_SHEET} COMMAND_ERROR_IS_FATAL ANY)
endif()
add_custom_command(OUTPUT ${QM_SHEET}
    COMMAND ${Python3_EXECUTABLE} ${QM_SHEET_TOOL} ${QM_SHEET}
    DEPENDS ${QM_SHEET_TOOL}
    VERBATIM)

set(QM_ASSET_FILES ${QM_FONTS} ${QM_ICONS} ${QM_PLUGIN_ZIP} ${QM_SHEET})
juce_add_binary_data(quillmere_assets NAMESPACE QuillmereAssets HEADER_NAME QuillmereAssets.h
    SOURCES ${QM_ASSET_FILES})
# juceaide only reruns when the list of files changes; make a changed asset count too.
add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/juce_binarydata_quillmere_assets/JuceLibraryCode/BinaryData1.cpp
    APPEND DEPENDS ${QM_ASSET_FILES})
set_target_properties(quillmere_assets PROPERTIES POSITION_INDEPENDENT_CODE ON)
