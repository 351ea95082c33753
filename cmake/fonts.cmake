# Bitmap glyphs compiled into the machine (see docs/fonts.md).
#
# korva-fontconv, built here for the build machine, converts the Shinonome 16-dot fonts
# (Debian package xfonts-shinonome) and GNU Unifont's Japanese glyphs (package unifont) into
# a generated source that korva_platform compiles.  No font file is read at run time.
find_package(ZLIB REQUIRED)

set(_korva_font_dirs /usr/share/fonts/X11/misc /usr/local/share/fonts/X11/misc /usr/share/fonts/misc)
find_file(KORVA_FONT_HALF NAMES shnm8x16r.pcf.gz shnm8x16r.pcf
  PATHS ${_korva_font_dirs} DOC "Shinonome 8x16 JIS X 0201 font (PCF)")
find_file(KORVA_FONT_FULL NAMES shnmk16.pcf.gz shnmk16.pcf
  PATHS ${_korva_font_dirs} DOC "Shinonome 16x16 JIS X 0208 font (PCF)")
find_file(KORVA_FONT_EXTRA NAMES unifont_jp.hex
  PATHS /usr/share/unifont /usr/local/share/unifont DOC "GNU Unifont Japanese glyphs (.hex)")
foreach(_font KORVA_FONT_HALF KORVA_FONT_FULL KORVA_FONT_EXTRA)
  if(NOT ${_font})
    message(FATAL_ERROR
      "The bitmap fonts the program is built with are missing (${_font}): "
      "run scripts/setup.sh, which installs the packages xfonts-shinonome and unifont, "
      "then configure again.")
  endif()
endforeach()

add_executable(korva-fontconv tools/fontconv/fontconv.cpp src/platform/cp932.cpp)
target_include_directories(korva-fontconv PRIVATE ${KORVA_ROOTS}/machine)
target_link_libraries(korva-fontconv PRIVATE ZLIB::ZLIB)

set(_korva_font_out ${CMAKE_CURRENT_BINARY_DIR}/generated/platform/font_data.cpp)
add_custom_command(
  OUTPUT ${_korva_font_out}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/generated/platform
  COMMAND korva-fontconv --half ${KORVA_FONT_HALF} --full ${KORVA_FONT_FULL}
          --extra ${KORVA_FONT_EXTRA} --out ${_korva_font_out}
  DEPENDS korva-fontconv ${KORVA_FONT_HALF} ${KORVA_FONT_FULL} ${KORVA_FONT_EXTRA}
  COMMENT "Converting the bitmap fonts"
  VERBATIM)
set(KORVA_FONT_SOURCES ${_korva_font_out})
