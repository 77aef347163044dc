# The browser edition's app: terravo.js with terravo.wasm beside it, and terravo.data holding the
# files the app ships (icons, demo maps, fonts) at the paths the desktop edition finds them at.
set(TERRAVO_WEB_DEMO_MAPS "" CACHE PATH
    "Folder of the demo maps drawn by tools/make_demo_maps (scripts/web-build draws them)")
option(TERRAVO_WEB_EMOJI_FONT "Ship the colour emoji font (11 MB more to download)" OFF)
option(TERRAVO_WEB_ASYNCIFY "Run the frame loop as the desktop does, through ASYNCIFY" OFF)
foreach(map town-1.jpg town-2.jpg town-3.jpg Blank.png)
  if(NOT EXISTS "${TERRAVO_WEB_DEMO_MAPS}/${map}")
    message(FATAL_ERROR "TERRAVO_WEB_DEMO_MAPS (${TERRAVO_WEB_DEMO_MAPS}) holds no ${map}")
  endif()
endforeach()

set(fonts /usr/share/fonts/truetype/dejavu)
set(packaged
  "${CMAKE_SOURCE_DIR}/assets/icons@/assets/icons"
  "${TERRAVO_WEB_DEMO_MAPS}@/assets"
  "${fonts}/DejaVuSans.ttf@${fonts}/DejaVuSans.ttf"
  "${fonts}/DejaVuSans-Bold.ttf@${fonts}/DejaVuSans-Bold.ttf"
  "${fonts}/DejaVuSansMono.ttf@${fonts}/DejaVuSansMono.ttf")
if(TERRAVO_WEB_EMOJI_FONT)
  set(emoji /usr/share/fonts/truetype/noto/NotoColorEmoji.ttf)
  list(APPEND packaged "${emoji}@${emoji}")
endif()
set(preload)
foreach(p ${packaged})
  list(APPEND preload "SHELL:--preload-file ${p}")
endforeach()
file(GLOB icon_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/icons/*.svg)

set_target_properties(terravo PROPERTIES SUFFIX ".js")
target_link_options(terravo PRIVATE ${preload}
  -sENVIRONMENT=web,worker -sEXIT_RUNTIME=0 -sFETCH=1
  "-sEXPORTED_RUNTIME_METHODS=['FS','callMain','addRunDependency','removeRunDependency']")
if(TERRAVO_WEB_ASYNCIFY)
  target_compile_definitions(terravo_platform_emscripten PRIVATE TERRAVO_FRAME_LOOP_ASYNCIFY)
  target_link_options(terravo PRIVATE -sASYNCIFY)
endif()
set_property(TARGET terravo APPEND PROPERTY LINK_DEPENDS ${icon_files}
  ${TERRAVO_WEB_DEMO_MAPS}/town-1.jpg)
