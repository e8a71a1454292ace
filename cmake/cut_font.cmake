# The labels' face cut to the characters the font atlas bakes (engine/render/font.cpp):
# the page packs the cut file in place of the whole face, which is mostly glyphs of
# scripts the game never draws. Hinting goes too, and the tables of substitutions, maths
# layout and the font editor's stamp; stb_truetype reads none of them, so the letters
# come out exactly as from the whole face. Debian's python3-fonttools does the
# cutting; it lives where only the system's python3 finds it.
find_program(CROWNRUN_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT CROWNRUN_SYSTEM_PYTHON)
  message(FATAL_ERROR "The font is cut with /usr/bin/python3 and python3-fonttools; install both")
endif()
execute_process(COMMAND ${CROWNRUN_SYSTEM_PYTHON} -c "import fontTools.subset"
                RESULT_VARIABLE crownrun_fonttools_missing OUTPUT_QUIET ERROR_QUIET)
if(crownrun_fonttools_missing)
  message(FATAL_ERROR "The font is cut with python3-fonttools: sudo apt-get install python3-fonttools")
endif()

set(CROWNRUN_FULL_FONT /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf)
set(CROWNRUN_CUT_FONT ${CMAKE_BINARY_DIR}/font/DejaVuSans.ttf)
# The same characters as AtlasCodepoints() in engine/render/font.cpp (a test compares the
# two faces letter by letter).
set(crownrun_atlas_unicodes
    "U+0020-007E,U+00A0-00FF,U+2013,U+2014,U+2018,U+2019,U+201C,U+201D,U+2022,U+2026,U+20AC,U+2190-2193,U+2605,U+2606,U+2713,U+2715")
add_custom_command(
  OUTPUT ${CROWNRUN_CUT_FONT}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/font
  COMMAND ${CROWNRUN_SYSTEM_PYTHON} -m fontTools.subset ${CROWNRUN_FULL_FONT} --unicodes=${crownrun_atlas_unicodes}
          --layout-features=kern --no-hinting --drop-tables+=FFTM,MATH,GSUB --output-file=${CROWNRUN_CUT_FONT}
  DEPENDS ${CROWNRUN_FULL_FONT} ${CMAKE_CURRENT_LIST_FILE}
  COMMENT "Cutting the labels' font to the atlas's characters"
  VERBATIM)
add_custom_target(crownrun_cut_font ALL DEPENDS ${CROWNRUN_CUT_FONT})
